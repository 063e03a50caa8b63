import { readdirSync } from "node:fs";
import js from "@eslint/js";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";
import importX from "eslint-plugin-import-x";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// The layers: web/app composes; each feature folder is reached only through its index.ts;
// web/shared/* imports no feature and no part of the application.
const NOT_FEATURES = new Set([
  "app",
  "shared",
  "assets",
  "test-support",
  "tools",
  "node_modules",
  "dist",
]);
const folders = (dir) =>
  readdirSync(new URL(dir, import.meta.url), { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && !entry.name.startsWith("."))
    .map((entry) => entry.name);
const features = folders("./").filter((name) => !NOT_FEATURES.has(name));
const sharedFolders = folders("./shared/");

const layerZones = [
  { target: "./shared", from: "./app", message: "a shared folder does not import the application" },
  ...features.map((feature) => ({
    target: "./shared",
    from: `./${feature}`,
    message: "a shared folder imports no feature",
  })),
  ...features.map((feature) => ({
    target: `./${feature}`,
    from: "./app",
    message: "a feature does not import the application",
  })),
  // From outside a feature or shared folder, its index only (tests may use a testing.ts entry,
  // the router a feature's pages.ts, loaded on demand, and the application a feature's
  // wiring.ts).
  ...[
    ...features.map((feature) => ({
      from: `./${feature}`,
      outside: [`./!(${feature})/**`],
      entries: ["./wiring.ts"],
    })),
    ...sharedFolders.map((folder) => ({
      from: `./shared/${folder}`,
      outside: ["./!(shared)/**", `./shared/!(${folder})/**`],
      entries: [],
    })),
  ].flatMap(({ from, outside, entries }) =>
    outside.map((target) => ({
      target,
      from,
      except: ["./index.ts", "./index.tsx", "./testing.ts", "./pages.ts", ...entries],
      message: "import another folder only through its index",
    })),
  ),
  ...features.map((feature) => ({
    target: `./!(${feature}|app)/**`,
    from: `./${feature}/wiring.ts`,
    message: "a feature's wiring.ts is for web/app only",
  })),
];

export default tseslint.config(
  { ignores: ["dist", "node_modules"] },
  {
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    files: ["**/*.{ts,tsx}"],
    languageOptions: { ecmaVersion: 2022, globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks, "import-x": importX },
    settings: {
      "import-x/resolver-next": [createTypeScriptImportResolver()],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/extensions": [".ts", ".tsx", ".js"],
    },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
      "import-x/no-cycle": "error",
      "import-x/no-restricted-paths": ["error", { zones: layerZones }],
      // A feature's heavy pages stay out of the first paint: import() them, never import them.
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/pages", "**/pages.ts", "**/pages.tsx"],
              message: "a feature's pages.ts is loaded on demand: use import() (see lazyPage)",
            },
          ],
        },
      ],
    },
  },
);
