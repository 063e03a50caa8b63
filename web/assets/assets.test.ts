// @vitest-environment node
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const here = import.meta.dirname;
const file = (...parts: string[]) => join(here, ...parts);

describe("sounds", () => {
  it.each([
    ["dictation-start", "0.321000"],
    ["dictation-stop", "0.424000"],
    ["dictation-error", "0.864000"],
    ["mode-switch", "0.610000"],
    ["text-delivered", "0.350000"],
  ])("%s lasts %s s in 48 kHz mono 16-bit PCM", (name, seconds) => {
    const path = file("sounds", `${name}.wav`);
    const soxi = (flag: string) => execFileSync("soxi", [flag, path], { encoding: "utf8" }).trim();
    expect(soxi("-D")).toBe(seconds);
    expect(soxi("-r")).toBe("48000");
    expect(soxi("-c")).toBe("1");
    expect(soxi("-b")).toBe("16");
    expect(soxi("-e")).toBe("Signed Integer PCM");
    expect(readFileSync(path).includes("INFO")).toBe(true);
  });
});

function pngSize(path: string) {
  const bytes = readFileSync(path);
  // IHDR: width and height, then bit depth 8 and colour type 6 (RGBA).
  return {
    width: bytes.readUInt32BE(16),
    height: bytes.readUInt32BE(20),
    depth: bytes[24],
    type: bytes[25],
  };
}

function webpSize(path: string) {
  const bytes = readFileSync(path);
  expect(bytes.toString("ascii", 12, 16)).toBe("VP8X");
  return {
    width: bytes.readUIntLE(24, 3) + 1,
    height: bytes.readUIntLE(27, 3) + 1,
    alpha: (bytes[20]! & 0x10) !== 0,
  };
}

describe("icons", () => {
  it.each([
    ["favicon-32.png", 32],
    ["favicon-48.png", 48],
    ["favicon.png", 32],
    ["apple-touch-icon.png", 180],
    ["icon-192.png", 192],
    ["icon-512.png", 512],
    ["app-icon-1024.png", 1024],
  ])("%s is %i px square, 8-bit RGBA", (name, size) => {
    expect(pngSize(file("public", name))).toEqual({ width: size, height: size, depth: 8, type: 6 });
  });

  it("serves the same bytes as favicon.png and favicon-32.png", () => {
    expect(readFileSync(file("public", "favicon.png"))).toEqual(
      readFileSync(file("public", "favicon-32.png")),
    );
  });
});

describe("illustrations", () => {
  it.each([
    ["tavrik-nuage-cut", 640, 617],
    ["tavrik-invite-cut", 640, 638],
    ["tavrik-suivre-cut", 500, 640],
    ["tavrik-speechmike-cut", 523, 640],
    ["tavrik-guard-cut", 391, 640],
    ["tavrik-wink-cut", 739, 958],
    ["tavrik-mode-dictee-cut", 1024, 1024],
    ["tavrik-mode-assistant-cut", 1024, 1024],
    ["tavrik-mode-ambiante-cut", 1024, 1024],
    ["tavrik-mode-dictee-thumb", 177, 168],
    ["tavrik-mode-assistant-thumb", 179, 168],
    ["tavrik-mode-ambiante-thumb", 192, 168],
  ])("%s is %i × %i with alpha", (name, width, height) => {
    expect(webpSize(file("illustrations", `${name}.webp`))).toEqual({ width, height, alpha: true });
  });
});

describe("web-edition files", () => {
  it("keeps the web manifest exactly", () => {
    const icon = (src: string, sizes: string) =>
      `    {\n      "src": "${src}",\n      "sizes": "${sizes}",\n      "type": "image/png",\n      "purpose": "any"\n    }`;
    expect(readFileSync(file("public", "site.webmanifest"), "utf8")).toBe(
      [
        "{",
        '  "name": "Vantrel Orvane",',
        '  "short_name": "Orvane",',
        '  "description": "Dictée et assistant de consultation Vantrel",',
        '  "start_url": "/",',
        '  "display": "standalone",',
        '  "background_color": "#F1F3F6",',
        '  "theme_color": "#0D63BF",',
        '  "lang": "fr",',
        '  "icons": [',
        [
          icon("/icon-192.png", "192x192"),
          icon("/icon-512.png", "512x512"),
          icon("/apple-touch-icon.png", "180x180"),
        ].join(",\n"),
        "  ]",
        "}",
        "",
      ].join("\n"),
    );
  });

  it("keeps the hosting settings exactly", () => {
    const rule = (source: string, value: string) =>
      `    {\n      "source": "${source}",\n      "headers": [\n        {\n          "key": "Cache-Control",\n          "value": "${value}"\n        }\n      ]\n    }`;
    expect(readFileSync(file("public", "serve.json"), "utf8")).toBe(
      `{\n  "headers": [\n${rule("**/index.html", "no-cache")},\n${rule("assets/**", "public, max-age=31536000, immutable")}\n  ]\n}\n`,
    );
  });
});

describe("icon kit", () => {
  it("is up to date with the free icon package and the licensed-only table", () => {
    // Fails (exit 1) when the committed kit or its fonts differ from what the package gives.
    expect(() =>
      execFileSync("node", [file("tools", "build-icon-kit.mjs"), "--check"], { stdio: "pipe" }),
    ).not.toThrow();
  });

  it("draws every licensed-only icon with a free one", () => {
    const kit = readFileSync(file("public", "fontawesome", "kit.css"), "utf8");
    const table = JSON.parse(readFileSync(file("icon-kit", "licensed-only.json"), "utf8"));
    for (const [licensed, free] of Object.entries<string>(table)) {
      const glyph = new RegExp(`\\.fa-${free}[,\\s][^{]*\\{\\s*--fa: "(\\\\[0-9a-f]+)"`).exec(
        kit,
      )?.[1];
      expect(glyph, free).toBeDefined();
      expect(kit).toContain(`.fa-${licensed} {\n  --fa: "${glyph}";`);
    }
  });
});
