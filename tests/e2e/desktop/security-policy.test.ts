import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";

import { useProgram } from "./support";

const digest = (text: string) =>
  `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;

describe("the content security policy of the stored pages", () => {
  const program = useProgram();

  // Fetched from the page itself, as the web view sees the responses.
  const fetchFromPage = (path: string) =>
    program.page.executeAsync<{
      status: number;
      policy: string | null;
      type: string | null;
      body: string;
    }>(
      `const [path, done] = arguments;
       fetch(path).then(async (r) => done({ status: r.status, policy: r.headers.get("content-security-policy"),
         type: r.headers.get("content-type"), body: await r.text() }), (e) => done({ status: 0, policy: null, type: null, body: String(e) }));`,
      [path],
    );

  it("sends the policy with the page, its script digests appended to script-src", async () => {
    const index = await fetchFromPage("/index.html");
    expect(index.status).toBe(200);
    expect(index.type).toMatch(/^text\/html/);
    const directives = new Map(
      index.policy!.split("; ").map((d) => {
        const [name, ...sources] = d.split(" ");
        return [name, sources] as const;
      }),
    );
    const scriptSrc = directives.get("script-src")!;
    expect(scriptSrc[0]).toBe("'self'");
    expect(scriptSrc.slice(1).every((s) => /^'sha256-[A-Za-z0-9+/]{43}='$/.test(s))).toBe(true);

    // Every script file the page loads and every inline script of the page has its digest.
    const scripts = [...index.body.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1]);
    expect(scripts.length).toBeGreaterThan(0);
    for (const src of scripts) {
      const file = await fetchFromPage(src);
      expect(scriptSrc).toContain(digest(file.body));
    }
    for (const inline of index.body.matchAll(/<script>([\s\S]*?)<\/script>/g)) {
      expect(scriptSrc).toContain(digest(inline[1]));
    }
    expect(directives.get("style-src")).toContain("'unsafe-inline'");
  });

  it("answers a route of the router with the page and the same policy", async () => {
    const index = await fetchFromPage("/index.html");
    const route = await fetchFromPage("/documents/42");
    expect(route.body).toBe(index.body);
    expect(route.policy).toBe(index.policy);
  });

  it("sends no policy with scripts and style sheets", async () => {
    const index = await fetchFromPage("/index.html");
    const files = [
      ...index.body.matchAll(/<(?:script|link)\b[^>]*\b(?:src|href)="(\/assets\/[^"]+)"/g),
    ].map((m) => m[1]);
    expect(files.length).toBeGreaterThan(0);
    for (const file of files) {
      const response = await fetchFromPage(file);
      expect(response.status).toBe(200);
      expect(response.policy).toBeNull();
      expect(response.type).toMatch(file.endsWith(".js") ? /^text\/javascript/ : /^text\/css/);
    }
  });

  it("blocks an inline script whose digest is not listed", async () => {
    const outcome = await program.page.executeAsync<{ ran: boolean; violated: string | null }>(
      `const done = arguments[0];
       let violated = null;
       document.addEventListener("securitypolicyviolation", (e) => { violated = e.effectiveDirective; }, { once: true });
       const script = document.createElement("script");
       script.textContent = "window.__inlineRan = true;";
       document.head.appendChild(script);
       setTimeout(() => done({ ran: window.__inlineRan === true, violated }), 500);`,
    );
    expect(outcome).toEqual({ ran: false, violated: "script-src-elem" });
  });
});
