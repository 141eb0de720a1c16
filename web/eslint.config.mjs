// The page's lint (ctest's page_javascript_lints): ESLint's recommended rules over the page's
// JavaScript, its tests and its benchmark. Copied beside the npm dependencies at build time, from
// where its imports resolve.
import js from "@eslint/js";
import globals from "globals";

export default [
  js.configs.recommended,
  {
    files: ["web/src/**/*.js"],
    languageOptions: {
      globals: { ...globals.browser, ...globals.worker, SNGCUT_VERSION: "readonly" },
    },
  },
  {
    // Node's, with what they hand the page to run (page.evaluate) in the browser's.
    files: ["web/*.mjs", "tests/web/**/*.mjs", "bench/**/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
