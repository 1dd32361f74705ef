// Drives Debian's chromium through puppeteer-core over the pages of a job file, one browser for
// all of them, and writes what it saw: for each page the requests it made and their answers, its
// errors, and a screenshot of #ovix-view for each shot asked.
// Usage: node drive_page.js JOB.json RESULT.json
// JOB: {"profile": DIR, "pages": [{"url": ..., "width": W, "height": H,
//        "shots": [{"viewpoint": SEL | "tour": NAME, "fraction": F, "out": PNG}], "click": SEL?}]}
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require(path.join(process.env.OVIX_NODE_MODULES, "puppeteer-core"));

async function visit(browser, job) {
  const page = await browser.newPage();
  const seen = { requests: [], failed: [], errors: [], viewpoints: null, buttons: null };
  page.on("request", (request) => seen.requests.push(request.url()));
  page.on("requestfailed", (request) => seen.failed.push(request.url() + " " + request.failure().errorText));
  page.on("response", (response) => {
    if (response.status() >= 400) seen.failed.push(response.url() + " " + response.status());
  });
  page.on("pageerror", (error) => seen.errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") seen.errors.push(message.text());
  });
  await page.setViewport({ width: job.width + 600, height: job.height + 200 });
  await page.goto(job.url, { waitUntil: "load" });
  await page.waitForFunction(() => window.ovix !== undefined, { timeout: 60000 });
  await page.evaluate(() => window.ovix.ready);
  seen.viewpoints = await page.evaluate(() => window.ovix.viewpoints);
  seen.bound = await page.evaluate(() => window.ovix.bound);
  seen.buttons = await page.$$eval("#ovix-buttons button", (buttons) =>
    buttons.map((b) => ({ viewpoint: b.dataset.viewpoint || null, tour: b.dataset.tour || null,
                          text: b.textContent, disabled: b.disabled })));
  const view = await page.$("#ovix-view");
  for (const shot of job.shots) {
    if (shot.tour !== undefined) {
      await page.evaluate((name, fraction) => window.ovix.tourAt(name, fraction), shot.tour, shot.fraction);
    } else if (shot.click) {
      // As a person does: the button, then wait until the page says it is shown.
      await page.click(`#ovix-buttons button[data-viewpoint="${shot.viewpoint}"]`);
      await page.waitForFunction((sel) => window.ovix.bound === sel, { timeout: 30000 }, shot.viewpoint);
    } else {
      await page.evaluate((sel) => window.ovix.bind(sel), shot.viewpoint);
    }
    shot.bound = await page.evaluate(() => window.ovix.bound);
    await view.screenshot({ path: shot.out });
  }
  if (job.page) await page.screenshot({ path: job.page });
  seen.shots = job.shots;
  await page.close();
  return seen;
}

(async () => {
  const job = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
  const args = ["--headless", "--disable-gpu", "--use-gl=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--no-default-browser-check", `--user-data-dir=${job.profile}`];
  // The sandbox needs a user namespace that root does not get; the tests run as root in CI.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: job.chromium || "/usr/bin/chromium", headless: true,
                                           args, ignoreDefaultArgs: ["--enable-automation"],
                                           protocolTimeout: 120000 });
  const results = [];
  try {
    for (const page of job.pages) results.push(await visit(browser, page));
  } finally {
    await browser.close();
  }
  fs.writeFileSync(process.argv[3], JSON.stringify(results, null, 1));
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
