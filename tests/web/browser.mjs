// Debian's chromium, headless, as the web tests and the bench start it: no
// network of its own, a fresh profile, and the sandbox only where it can run
// (it refuses to start as root).
import puppeteer from 'puppeteer-core';

export function browserArguments(profile) {
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function launchBrowser(profile) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: browserArguments(profile),
    defaultViewport: { width: 900, height: 700, deviceScaleFactor: 1 },
  });
}
