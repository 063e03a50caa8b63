declare const __ORVANE_BUILD__: { version: string; commit: string; date: string };

/** "v0.3.0 · 1625de7 · 11/11 23:22": the version, the commit and its day and time. */
export function buildLabel(): string {
  const { version, commit, date } = __ORVANE_BUILD__;
  const when = new Date(date);
  const two = (n: number) => String(n).padStart(2, "0");
  const stamp = Number.isNaN(when.getTime())
    ? ""
    : `${two(when.getDate())}/${two(when.getMonth() + 1)} ${two(when.getHours())}:${two(when.getMinutes())}`;
  return [`v${version}`, commit, stamp].filter(Boolean).join(" · ");
}
