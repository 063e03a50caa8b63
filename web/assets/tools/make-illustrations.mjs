#!/usr/bin/env node
// Draws the illustrations of Tavrik the fox into assets/illustrations/ as WEBP (lossy, with
// alpha) at the sizes the onboarding uses. Each scene is an SVG rendered by rsvg-convert
// (librsvg2-bin) and encoded by cwebp (webp).
//
//   node assets/tools/make-illustrations.mjs
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const out = join(dirname(fileURLToPath(import.meta.url)), "..", "illustrations");

const C = {
  fur: "#E8843A",
  furDark: "#C9652A",
  cream: "#FFF4E6",
  ink: "#3B2418",
  inner: "#7A3B22",
  blue: "#0D63BF",
  navy: "#0F2540",
  gold: "#EB980A",
  steel: "#8FA3B8",
  steelDark: "#5E738A",
  screen: "#E8EFF6",
  white: "#FFFFFF",
  cloud: "#F4F8FC",
  shadow: "rgba(15,37,64,0.12)",
};

/** Tavrik, standing, in a 300 × 420 box whose origin is the top-left corner. */
function fox({ wink = false, leftArm = "down", rightArm = "down", armour = false } = {}) {
  const eye = (cx, closed) =>
    closed
      ? `<path d="M${cx - 11} 118 q11 -9 22 0" stroke="${C.ink}" stroke-width="5" fill="none" stroke-linecap="round"/>`
      : `<ellipse cx="${cx}" cy="116" rx="8" ry="10" fill="${C.ink}"/><circle cx="${cx + 3}" cy="112" r="3" fill="${C.white}"/>`;
  const arm = (side, pose) => {
    const x = side === "left" ? 105 : 195;
    const dir = side === "left" ? -1 : 1;
    const end = {
      down: [x + dir * 18, 320],
      up: [x + dir * 60, 170],
      out: [x + dir * 85, 240],
      front: [150 + dir * 10, 265],
    }[pose];
    return `<path d="M${x} 225 Q${x + dir * 30} ${(225 + end[1]) / 2} ${end[0]} ${end[1]}" stroke="${C.fur}" stroke-width="26" fill="none" stroke-linecap="round"/><circle cx="${end[0]}" cy="${end[1]}" r="15" fill="${C.ink}"/>`;
  };
  return `
    <ellipse cx="150" cy="410" rx="95" ry="10" fill="${C.shadow}"/>
    <path d="M205 330 C290 320 300 220 255 180 C275 250 240 290 200 300 Z" fill="${C.fur}"/>
    <path d="M262 196 C282 230 280 262 262 282 C270 248 262 222 250 205 Z" fill="${C.cream}"/>
    <rect x="110" y="360" width="30" height="48" rx="14" fill="${C.furDark}"/>
    <rect x="160" y="360" width="30" height="48" rx="14" fill="${C.furDark}"/>
    <path d="M95 250 C95 195 120 185 150 185 C180 185 205 195 205 250 L205 330 C205 370 180 385 150 385 C120 385 95 370 95 330 Z" fill="${C.fur}"/>
    <path d="M125 220 C125 205 175 205 175 220 L172 340 C170 360 130 360 128 340 Z" fill="${C.cream}"/>
    ${armour ? `<path d="M100 225 C110 200 190 200 200 225 L196 320 C180 345 120 345 104 320 Z" fill="${C.steel}" stroke="${C.steelDark}" stroke-width="5"/><path d="M150 215 L150 335" stroke="${C.steelDark}" stroke-width="4"/>` : ""}
    ${arm("left", leftArm)}${arm("right", rightArm)}
    <path d="M82 40 L118 92 L70 110 Z" fill="${C.fur}"/><path d="M86 58 L108 92 L80 100 Z" fill="${C.inner}"/>
    <path d="M218 40 L182 92 L230 110 Z" fill="${C.fur}"/><path d="M214 58 L192 92 L220 100 Z" fill="${C.inner}"/>
    <path d="M70 105 C70 70 110 62 150 62 C190 62 230 70 230 105 C230 140 200 190 150 196 C100 190 70 140 70 105 Z" fill="${C.fur}"/>
    <path d="M78 128 C100 128 128 140 150 176 C172 140 200 128 222 128 C214 168 186 194 150 196 C114 194 86 168 78 128 Z" fill="${C.cream}"/>
    ${eye(122, false)}${eye(178, wink)}
    <ellipse cx="150" cy="168" rx="11" ry="8" fill="${C.ink}"/>
    <path d="M140 182 q10 8 20 0" stroke="${C.ink}" stroke-width="3.5" fill="none" stroke-linecap="round"/>`;
}

const place = (x, y, s, body) => `<g transform="translate(${x} ${y}) scale(${s})">${body}</g>`;

function computer(x, y, w, content) {
  const h = w * 0.62;
  return `<g transform="translate(${x} ${y})">
    <rect x="0" y="0" width="${w}" height="${h}" rx="18" fill="${C.navy}"/>
    <rect x="14" y="14" width="${w - 28}" height="${h - 28}" rx="8" fill="${C.screen}"/>
    <rect x="${w / 2 - 22}" y="${h}" width="44" height="60" fill="${C.steelDark}"/>
    <rect x="${w / 2 - 90}" y="${h + 56}" width="180" height="16" rx="8" fill="${C.steelDark}"/>
    <g transform="translate(14 14)">${content(w - 28, h - 28)}</g></g>`;
}

const textLines = (w, h, n, color = C.steel) =>
  Array.from({ length: n }, (_, i) => {
    const width = (w - 60) * (i === n - 1 ? 0.55 : 0.8 + (0.2 * ((i * 37) % 3)) / 2);
    return `<rect x="30" y="${30 + i * ((h - 60) / n)}" width="${width}" height="14" rx="7" fill="${color}"/>`;
  }).join("");

const sparkle = (x, y, r, color = C.gold) =>
  `<path d="M${x} ${y - r} L${x + r * 0.25} ${y - r * 0.25} L${x + r} ${y} L${x + r * 0.25} ${y + r * 0.25} L${x} ${y + r} L${x - r * 0.25} ${y + r * 0.25} L${x - r} ${y} L${x - r * 0.25} ${y - r * 0.25} Z" fill="${color}"/>`;

const microphone = (x, y, s = 1) =>
  `<g transform="translate(${x} ${y}) scale(${s})"><rect x="-14" y="-40" width="28" height="48" rx="14" fill="${C.blue}"/><path d="M-24 -6 q24 30 48 0" stroke="${C.blue}" stroke-width="6" fill="none"/><rect x="-3" y="14" width="6" height="18" fill="${C.blue}"/></g>`;

const stethoscope = (x, y, s = 1) =>
  `<g transform="translate(${x} ${y}) scale(${s})" fill="none" stroke="${C.navy}" stroke-width="6" stroke-linecap="round"><path d="M-20 -40 v24 q20 30 40 0 v-24"/><path d="M0 10 v14 q0 24 26 24 q22 0 22 -22 v-8"/><circle cx="48" cy="10" r="9" fill="${C.gold}"/></g>`;

function card(x, y, icon, color) {
  return `<g transform="translate(${x} ${y})"><rect x="-60" y="-70" width="120" height="140" rx="22" fill="${C.white}" stroke="${color}" stroke-width="6"/>${icon}</g>`;
}

const cloud = (x, y, s) =>
  `<g transform="translate(${x} ${y}) scale(${s})" fill="${C.cloud}" stroke="#D8E3EE" stroke-width="4"><path d="M40 120 C0 120 0 70 40 66 C44 20 110 14 126 50 C150 20 210 30 206 74 C250 78 250 120 210 120 Z"/></g>`;

const SCENES = {
  "tavrik-nuage-cut": {
    size: [640, 617],
    draw: () => `${cloud(40, 330, 2.6)}${place(150, 20, 0.95, fox({ rightArm: "up" }))}`,
  },
  "tavrik-invite-cut": {
    size: [640, 638],
    draw: () =>
      `${place(20, 180, 1.05, fox({ rightArm: "out" }))}
      ${card(420, 130, microphone(0, 10, 1.2), C.blue)}
      ${card(540, 300, sparkle(0, 0, 42), C.gold)}
      ${card(420, 470, stethoscope(-12, 0, 1), C.navy)}`,
  },
  "tavrik-suivre-cut": {
    size: [500, 640],
    draw: () =>
      `${place(40, 170, 1.05, fox({ rightArm: "out", leftArm: "down" }))}
      <path d="M330 150 C390 150 430 180 440 240" stroke="${C.gold}" stroke-width="16" fill="none" stroke-linecap="round"/>
      <path d="M410 230 L442 272 L470 226 Z" fill="${C.gold}"/>`,
  },
  "tavrik-speechmike-cut": {
    size: [523, 640],
    draw: () =>
      `${place(60, 190, 1.05, fox({ rightArm: "up" }))}
      <g transform="translate(365 120) rotate(18)"><rect x="-34" y="-90" width="68" height="190" rx="30" fill="${C.steelDark}"/><rect x="-24" y="-80" width="48" height="56" rx="16" fill="${C.steel}"/><circle cx="0" cy="10" r="14" fill="#D7263D"/><rect x="-18" y="36" width="36" height="10" rx="5" fill="${C.screen}"/><rect x="-18" y="54" width="36" height="10" rx="5" fill="${C.screen}"/></g>`,
  },
  "tavrik-guard-cut": {
    size: [391, 640],
    draw: () =>
      `${place(5, 180, 1.0, fox({ armour: true, rightArm: "front" }))}
      <g transform="translate(285 470) scale(0.82)"><path d="M-70 -90 L70 -90 L64 20 C56 70 0 96 0 96 C0 96 -56 70 -64 20 Z" fill="${C.white}" stroke="${C.blue}" stroke-width="10"/><rect x="-14" y="-62" width="28" height="100" rx="4" fill="${C.blue}"/><rect x="-50" y="-26" width="100" height="28" rx="4" fill="${C.blue}"/></g>`,
  },
  "tavrik-wink-cut": {
    size: [739, 958],
    draw: () =>
      `${place(120, 130, 1.75, fox({ wink: true, rightArm: "up" }))}
      <g transform="translate(566 420)"><rect x="-30" y="-24" width="60" height="48" rx="18" fill="${C.ink}"/><rect x="-30" y="-74" width="22" height="60" rx="11" fill="${C.ink}" transform="rotate(-12 -19 -20)"/><path d="M-4 -8 h26 M-4 6 h26" stroke="${C.furDark}" stroke-width="4" stroke-linecap="round"/></g>
      ${sparkle(620, 160, 30)}${sparkle(120, 260, 20)}`,
  },
  "tavrik-mode-dictee-cut": {
    size: [1024, 1024],
    draw: () =>
      `${computer(470, 260, 460, (w, h) => textLines(w, h, 5))}
      ${place(90, 300, 1.45, fox({ rightArm: "front" }))}
      ${microphone(322, 660, 1.2)}
      <path d="M360 330 q60 -80 120 -40" stroke="${C.blue}" stroke-width="10" fill="none" stroke-linecap="round" stroke-dasharray="2 22"/>`,
  },
  "tavrik-mode-assistant-cut": {
    size: [1024, 1024],
    draw: () =>
      `${computer(470, 260, 460, (w, h) => `${textLines(w, h, 4, C.steel)}${sparkle(w - 60, 60, 34)}`)}
      ${place(90, 300, 1.45, fox({ rightArm: "up", leftArm: "down" }))}
      ${sparkle(420, 220, 36)}${sparkle(380, 330, 20)}${sparkle(900, 200, 24, C.blue)}`,
  },
  "tavrik-mode-ambiante-cut": {
    size: [1024, 1024],
    draw: () =>
      `${place(70, 300, 1.45, fox({ rightArm: "out" }))}
      <g transform="translate(720 420)"><circle cx="0" cy="0" r="70" fill="#F2C9A0"/><path d="M-70 -10 C-70 -80 70 -80 70 -10 C50 -50 -50 -50 -70 -10 Z" fill="#5B3A29"/><path d="M-120 260 C-120 120 -70 90 0 90 C70 90 120 120 120 260 Z" fill="${C.blue}"/><rect x="-150" y="250" width="300" height="40" rx="16" fill="${C.steelDark}"/></g>
      <g transform="translate(512 760)"><rect x="-60" y="-40" width="120" height="80" rx="20" fill="${C.navy}"/><circle cx="-20" cy="0" r="14" fill="#D7263D"/><rect x="6" y="-6" width="34" height="12" rx="6" fill="${C.screen}"/></g>
      ${stethoscope(380, 210, 1.3)}`,
  },
};

const THUMBS = {
  "tavrik-mode-dictee-thumb": ["tavrik-mode-dictee-cut", [177, 168]],
  "tavrik-mode-assistant-thumb": ["tavrik-mode-assistant-cut", [179, 168]],
  "tavrik-mode-ambiante-thumb": ["tavrik-mode-ambiante-cut", [192, 168]],
  // The home page's reminder card draws it 48 px high: twice that, not the guide's 958.
  "tavrik-wink-thumb": ["tavrik-wink-cut", [74, 96]],
};

/** The scene drawn in its own design box, fitted and centred into the output size. */
function svg(scene, [width, height]) {
  const [w, h] = scene.size;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${w} ${h}" preserveAspectRatio="xMidYMid meet">${scene.draw()}</svg>`;
}

const work = mkdtempSync(join(tmpdir(), "tavrik-"));
try {
  const jobs = [
    ...Object.entries(SCENES).map(([name, scene]) => [name, scene, scene.size]),
    ...Object.entries(THUMBS).map(([name, [source, size]]) => [name, SCENES[source], size]),
  ];
  for (const [name, scene, size] of jobs) {
    const svgPath = join(work, `${name}.svg`);
    const pngPath = join(work, `${name}.png`);
    writeFileSync(svgPath, svg(scene, size));
    execFileSync("rsvg-convert", [
      "--width",
      `${size[0]}`,
      "--height",
      `${size[1]}`,
      "--output",
      pngPath,
      svgPath,
    ]);
    execFileSync("cwebp", [
      "-quiet",
      "-q",
      "82",
      "-alpha_q",
      "90",
      "-metadata",
      "none",
      pngPath,
      "-o",
      join(out, `${name}.webp`),
    ]);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
