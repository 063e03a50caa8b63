import { createHash } from "node:crypto";
import { readFile, stat } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, sep } from "node:path";

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".webp": "image/webp",
  ".wav": "audio/wav",
  ".woff2": "font/woff2",
};

export interface StaticServer {
  url: string;
  close: () => Promise<void>;
}

/** The digests of a page's inline scripts, in the CSP hash-source form. */
export function inlineScriptDigests(html: string): string[] {
  return [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)].map(
    (m) => `'sha256-${createHash("sha256").update(m[1]!, "utf8").digest("base64")}'`,
  );
}

/**
 * Serves the built bundle the way the desktop shell does: a path that names no file gets the
 * page, and every page goes out under the application's strict policy (its inline scripts by
 * digest only), so a violation shows up here as it would in the desktop program.
 */
export async function serveBundle(root: string): Promise<StaticServer> {
  const resolve = async (urlPath: string): Promise<string> => {
    const clean = normalize(decodeURIComponent(urlPath)).replace(/^([/\\])+/, "");
    for (const candidate of [clean, `${clean}.html`, join(clean, "index.html"), "index.html"]) {
      const path = join(root, candidate);
      if (!path.startsWith(root + sep) && path !== root) continue;
      try {
        if ((await stat(path)).isFile()) return path;
      } catch {
        // Try the next form.
      }
    }
    throw new Error("no page");
  };

  const server: Server = createServer(async (req, res) => {
    try {
      const path = await resolve(new URL(req.url ?? "/", "http://x").pathname);
      const body = await readFile(path);
      const type = TYPES[extname(path)] ?? "application/octet-stream";
      const headers: Record<string, string> = { "Content-Type": type };
      if (extname(path) === ".html") {
        const digests = inlineScriptDigests(body.toString("utf8")).join(" ");
        headers["Content-Security-Policy"] = [
          "default-src 'self'",
          `script-src 'self' ${digests}`,
          "style-src 'self' 'unsafe-inline'",
          "font-src 'self' data:",
          // The web edition's host lets the desktop login's callback page reach the loopback
          // listener (http://127.0.0.1:5170-5179) by request, image and frame.
          "connect-src 'self' http://localhost:* ws://localhost:* http://127.0.0.1:*",
          "img-src 'self' data: https: http://127.0.0.1:*",
          "frame-src http://127.0.0.1:*",
          "media-src 'self'",
        ].join("; ");
      }
      res.writeHead(200, headers).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ready) => server.listen(0, "127.0.0.1", ready));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((done) => server.close(() => done())),
  };
}
