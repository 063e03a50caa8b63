// Puts the web UI's own client library (web/shared/shell-client) into a page of the running
// program, so a test drives the native side exactly as the web UI does.
import { resolve } from "node:path";

import { build } from "vite";

import { repoRoot } from "../../../scripts/harness/app";
import type { Session } from "../../../scripts/harness/webdriver";

let bundle: Promise<string> | null = null;

// The library as one script that sets window.__shellClient.
function clientBundle(): Promise<string> {
  bundle ??= (async () => {
    const output = await build({
      configFile: false,
      logLevel: "silent",
      build: {
        write: false,
        minify: false,
        lib: {
          entry: resolve(repoRoot, "web/shared/shell-client/index.ts"),
          formats: ["iife"],
          name: "__shellClient",
        },
      },
    });
    const chunks = (Array.isArray(output) ? output : [output]).flatMap((o) =>
      "output" in o ? o.output : [],
    );
    const code = chunks.find((c) => c.type === "chunk")?.code;
    if (!code) throw new Error("the client library did not bundle");
    return `${code}\nwindow.__shellClient = __shellClient;`;
  })();
  return bundle;
}

export async function loadShellClient(page: Session): Promise<void> {
  await page.execute(await clientBundle());
}

// Runs `body` in the page with `client` (the library) and `args`; answers {ok, value} or
// {ok: false, error} with the rejection as the page got it.
export async function withClient(
  page: Session,
  body: string,
  args: unknown[] = [],
): Promise<{ ok: boolean; value?: unknown; error?: unknown }> {
  return page.executeAsync(
    `const done = arguments[arguments.length - 1];
     const args = Array.from(arguments).slice(0, -1);
     const client = window.__shellClient;
     (async () => { ${body} })().then(
       (value) => done({ ok: true, value: value === undefined ? null : value }),
       (error) => done({ ok: false, error: error instanceof Error ? "Error: " + error.message : error }));`,
    args,
  );
}
