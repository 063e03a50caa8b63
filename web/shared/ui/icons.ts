const STYLE_AND_MODIFIER_CLASSES = new Set([
  "fa-solid",
  "fa-regular",
  "fa-light",
  "fa-thin",
  "fa-brands",
  "fa-duotone",
  "fa-sharp",
  "fa-sharp-duotone",
  "fa-fw",
  "fa-spin",
  "fa-beat",
  "fa-fade",
  "fa-lg",
  "fa-sm",
  "fa-xs",
  "fa-2x",
  "fa-1x",
]);
const SIZE_CLASS = /^fa-(2xs|2xl|\d+x)$/;

/**
 * Completes an icon class list to the kit's duotone solid family, the one style whose glyphs are
 * always stored. Brand icons pass through untouched.
 */
export function normalizeIconClasses(icon: string): string {
  const pieces = icon.trim().split(/\s+/).filter(Boolean);
  if (pieces.length === 0) return icon;
  if (pieces.some((p) => p === "fa-brands" || p === "fab")) return pieces.join(" ");
  if (pieces.some((p) => p === "fa-duotone" || p === "fad" || p === "fa-sharp-duotone")) {
    if (pieces.some((p) => p === "fa-solid" || p === "fas")) return pieces.join(" ");
    return ["fa-duotone", "fa-solid", ...pieces.filter((p) => p !== "fa-duotone")].join(" ");
  }
  const name =
    pieces.find(
      (p) => p.startsWith("fa-") && !STYLE_AND_MODIFIER_CLASSES.has(p) && !SIZE_CLASS.test(p),
    ) ?? pieces[pieces.length - 1];
  return `fa-duotone fa-solid ${name}`;
}
