// Serves the CRM test page (at /) and the guide's example page (at /crm-example.html, read
// from docs/ at each request, as a developer serves it) on the development origin
// http://127.0.0.1:3000 and on a second, unlisted port (written to <port-file>) for the
// refused-origin case.
//   node page-server.js <port-file>
'use strict';

const http = require('http');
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
    fs.writeFileSync(process.argv[2] + '.tmp', String(other.address().port));
    fs.renameSync(process.argv[2] + '.tmp', process.argv[2]);
  });
});
