// Runs the CRM test page in Debian's chromium, headless, driven by playwright-core: once on
// the listed development origin (pairs, dials, receives events) and once on an unlisted
// origin (must be refused). Returns what each page left in window.crmResult.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

async function pageResult(context, url) {
  const page = await context.newPage();
  const messages = [];
  page.on('console', (m) => messages.push(m.text()));
  await page.goto(url);
  await page.waitForFunction(() => window.crmResult && window.crmResult.done, null, { timeout: 30000 });
  const result = await page.evaluate(() => window.crmResult);
  result.console = messages;
  await page.close();
  return result;
}

// The public https site of the page server (with-clients.sh): crm.public.test is its address,
// the browser trusts the run's key for it and counts it as a public address, so that its
// requests to 127.0.0.1 need the site's loopback permission.
function publicSiteArgs() {
  const port = process.env.NUV_PAGE_PUBLIC_PORT, spki = process.env.NUV_PAGE_TLS_SPKI;
  if (!port || !spki) return [];
  return ['--host-resolver-rules=MAP crm.public.test 127.0.0.2',
          '--ignore-certificate-errors-spki-list=' + spki,
          '--ip-address-space-overrides=127.0.0.2:' + port + '=public'];
}

// Debian's chromium, headless, with a fresh profile; close() ends it and removes the profile.
async function launch() {
  const { chromium } = require('playwright-core');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nuv-chromium-'));
  // The agent ends the browser itself on SIGTERM (agent.js): playwright's own handler would
  // take the signal and leave the agent running.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    handleSIGINT: false,
    handleSIGTERM: false,
    handleSIGHUP: false,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           ...publicSiteArgs()],
  });
  context.closeAll = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

async function runBrowser(a) {
  const context = await launch();
  try {
    const listed = await pageResult(context, `http://127.0.0.1:3000/?port=${a.port}`);
    // The listed page's own token: the unlisted origin alone must refuse it.
    const token = encodeURIComponent(listed.token || '');
    const refused = await pageResult(context, `http://127.0.0.1:${a.other}/?port=${a.port}&mode=refused&token=${token}`);
    return { listed, refused };
  } finally {
    await context.closeAll();
  }
}

module.exports = { launch, runBrowser };
