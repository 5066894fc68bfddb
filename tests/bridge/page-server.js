// Serves the CRM test page (at /) and the guide's example page (at /crm-example.html, read
// from docs/ at each request, as a developer serves it) on the development origin
// http://127.0.0.1:3000, on a second, unlisted port for the refused-origin case, and over
// https on 127.0.0.2 (the browser maps crm.public.test there and counts it as public) with
// the key and certificate named by NUV_PAGE_TLS_KEY and NUV_PAGE_TLS_CERT. Writes
// "<other port> <https port>" to <port-file>.
//   node page-server.js <port-file>
'use strict';

const http = require('http');
const https = require('https');
const fs = require('fs');
const path = require('path');

const page = fs.readFileSync(path.join(__dirname, 'crm-page.html'));
const example = path.join(__dirname, '..', '..', 'docs', 'crm-example.html');

function serve(req, res) {
  const where = req.url.split('?')[0];
  if (where !== '/' && where !== '/crm-example.html') {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('not found');
    return;
  }
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
  res.end(where === '/' ? page : fs.readFileSync(example));
}

const listed = http.createServer(serve);
listed.on('error', (e) => { console.error('page server: ' + e.message); process.exit(1); });
listed.listen(3000, '127.0.0.1', () => {
  const other = http.createServer(serve);
  other.listen(0, '127.0.0.1', () => {
    const tls = { key: fs.readFileSync(process.env.NUV_PAGE_TLS_KEY),
                  cert: fs.readFileSync(process.env.NUV_PAGE_TLS_CERT) };
    const secure = https.createServer(tls, serve);
    secure.listen(0, '127.0.0.2', () => {
      fs.writeFileSync(process.argv[2] + '.tmp', other.address().port + ' ' + secure.address().port);
      fs.renameSync(process.argv[2] + '.tmp', process.argv[2]);
    });
  });
});
