// The page test's checks of the table's fit, on a page holding songs: at 390, 768, 1024 and
// 1280 px every button of the rows in sight lies inside the window, no header or figure is cut
// ("Durat…", "endle…"), the page is no wider than the window, each name's whole path is given
// on hover and focus; a screenshot at each width is left in the test folder (CI's artefacts).
import path from "node:path";

export const kWidths = [390, 768, 1024, 1280];

// What is out of place at the window's width: buttons outside it, cells whose text is cut.
const misfits = (page) =>
  page.evaluate(() => {
    const width = window.innerWidth;
    const found = [];
    const rows = [...document.querySelectorAll("[data-song]")].slice(0, 12);
    for (const row of rows) {
      row.scrollIntoView({ block: "nearest" });
      // Inside the window, and inside its own cell (which clips what overflows it).
      for (const button of row.querySelectorAll("button")) {
        if (getComputedStyle(button).display === "none") continue; // not offered (.vgm without the AdLib)
        const box = button.getBoundingClientRect();
        const cell = button.closest("td").getBoundingClientRect();
        if (box.left < Math.max(0, cell.left) || box.right > Math.min(width, cell.right) || box.width === 0) {
          found.push(`${row.dataset.song} ${button.textContent} at ${box.left}–${box.right} in ${cell.left}–${cell.right}`);
        }
      }
      for (const cell of row.querySelectorAll("td:not(.actions)")) {
        if (cell.scrollWidth > cell.clientWidth + 1) found.push(`${row.dataset.song} cell "${cell.textContent}" cut`);
      }
      const name = row.querySelector(".name");
      if (name.title !== row.dataset.source || name.dataset.full !== row.dataset.source) found.push(`${row.dataset.song} name not given whole`);
    }
    for (const header of document.querySelectorAll("#songs thead th")) {
      if (header.offsetParent && header.scrollWidth > header.clientWidth + 1) found.push(`header "${header.textContent}" cut`);
    }
    if (document.documentElement.scrollWidth > width) found.push(`the page is ${document.documentElement.scrollWidth} px wide`);
    window.scrollTo(0, 0);
    return found;
  });

export async function checkLayout(page, testDir, check) {
  for (const width of kWidths) {
    await page.setViewport({ width, height: 800 }); // isMobile would reload the page
    const found = await misfits(page);
    check(found.length === 0, `at ${width} px: ${found.join("; ")}`);
    await page.screenshot({ path: path.join(testDir, `page-${width}.png`), fullPage: true });
  }
  // The header stays in sight as the page scrolls past the table's top.
  await page.setViewport({ width: 1280, height: 400 });
  const stays = await page.evaluate(() => {
    const table = document.querySelector("#songs");
    window.scrollTo(0, table.getBoundingClientRect().top + window.scrollY + 60);
    const top = document.querySelector("#songs thead").getBoundingClientRect().top;
    window.scrollTo(0, 0);
    return Math.abs(top) < 1;
  });
  check(stays, "the table's header stays at the window's top while the page scrolls");
  await page.setViewport({ width: 1280, height: 800 });
}
