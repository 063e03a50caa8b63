import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import AxeBuilder from "@axe-core/playwright";
import type { Page } from "playwright-core";

// Put into each document once: the builder's own injection at every run costs more than the
// checks themselves.
const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** One thing wrong with a state: the rule it breaks and what shows it. */
export interface Finding {
  rule: string;
  detail: string;
}

/**
 * The page's own rules, run in the page: every visible control is reachable at its centre,
 * no control's label is cut, no scroll area hides content above or before its start at scroll
 * 0, and the page never scrolls sideways.
 */
function pageRules(): { rule: string; detail: string }[] {
  const found: { rule: string; detail: string }[] = [];
  const name = (el: Element): string => {
    const label =
      el.getAttribute("aria-label") ??
      el.getAttribute("placeholder") ??
      (el.textContent ?? "").replace(/\s+/g, " ").trim();
    const tag = el.tagName.toLowerCase();
    const role = el.getAttribute("role");
    return `${tag}${role ? `[role=${role}]` : ""} "${label.slice(0, 60)}"`;
  };
  const shown = (el: Element): boolean => {
    const box = el.getBoundingClientRect();
    if (box.width < 2 || box.height < 2) return false;
    const style = getComputedStyle(el);
    if (style.visibility !== "visible" || Number(style.opacity) === 0) return false;
    // Behind a modal dialog, or a transparent layer kept for its animation.
    if (el.closest("[inert], [aria-hidden=true]")) return false;
    for (let a: Element | null = el; a; a = a.parentElement) {
      if (Number(getComputedStyle(a).opacity) === 0) return false;
    }
    return true;
  };
  /** The part of the element that its clipping ancestors and the window leave visible. */
  const visibleRect = (el: Element) => {
    const r = el.getBoundingClientRect();
    let top = Math.max(r.top, 0);
    let left = Math.max(r.left, 0);
    let bottom = Math.min(r.bottom, window.innerHeight);
    let right = Math.min(r.right, window.innerWidth);
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.overflowX === "visible" && s.overflowY === "visible") continue;
      const c = a.getBoundingClientRect();
      top = Math.max(top, c.top);
      left = Math.max(left, c.left);
      bottom = Math.min(bottom, c.bottom);
      right = Math.min(right, c.right);
    }
    return { top, left, bottom, right, full: r };
  };

  const controls = document.querySelectorAll(
    [
      "button",
      "a[href]",
      "input:not([type=hidden])",
      "select",
      "textarea",
      "summary",
      "[contenteditable=true]",
      ...["button", "link", "tab", "switch", "checkbox", "radio", "menuitem", "option", "combobox"].map(
        (r) => `[role=${r}]`,
      ),
    ].join(","),
  );
  for (const el of controls) {
    if (!shown(el)) continue;
    // A disabled control takes no click (it lets it through to its wrapper, for its tooltip).
    if (el.matches(":disabled, [aria-disabled=true]")) continue;
    const v = visibleRect(el);
    const x = (v.full.left + v.full.right) / 2;
    const y = (v.full.top + v.full.bottom) / 2;
    // Partly scrolled out of its area or out of the window: the user scrolls to it first.
    const whole =
      v.full.top >= v.top - 1 && v.full.bottom <= v.bottom + 1 && v.full.left >= v.left - 1 && v.full.right <= v.right + 1;
    if (!whole) continue;
    const hit = document.elementFromPoint(x, y);
    const ok =
      hit !== null &&
      (hit === el ||
        el.contains(hit) ||
        (hit instanceof HTMLLabelElement && hit.control === el) ||
        // A native input inside its label (radio, checkbox): a click on the label reaches it.
        (el instanceof HTMLInputElement && hit.closest("label") === el.closest("label") && hit.closest("label") !== null));
    if (!ok) {
      found.push({
        rule: "control-covered",
        detail: `${name(el)} at ${Math.round(x)},${Math.round(y)} is under ${hit ? name(hit) : "nothing"}`,
      });
      continue;
    }
    // A label ends in an ellipsis or is clipped by its own box.
    for (const part of [el, ...el.querySelectorAll("*")]) {
      // Text for screen readers only (sr-only) is meant to be clipped.
      if (part.getBoundingClientRect().width <= 1) continue;
      const s = getComputedStyle(part);
      if (s.overflowX === "visible" && s.textOverflow !== "ellipsis") continue;
      const text = (part.textContent ?? "").trim();
      if (!text || part.scrollWidth <= part.clientWidth + 1) continue;
      if (part !== el && part.children.length > 0 && s.textOverflow !== "ellipsis") continue;
      // A long preview is meant to end in an ellipsis; a label or a title is not.
      if (text !== (el.textContent ?? "").trim() && text.length > 24) continue;
      found.push({ rule: "label-cut", detail: `${name(el)}: "${(part.textContent ?? "").trim().slice(0, 40)}"` });
      break;
    }
  }

  // Content above or before a scroll area's start at scroll 0 can never be scrolled to.
  for (const el of document.querySelectorAll("*")) {
    const s = getComputedStyle(el);
    const scrollsY = /auto|scroll/.test(s.overflowY) && el.scrollHeight > el.clientHeight + 1;
    const scrollsX = /auto|scroll/.test(s.overflowX) && el.scrollWidth > el.clientWidth + 1;
    if (!scrollsY && !scrollsX) continue;
    if (!shown(el)) continue;
    // Every state is reached by opening it: a scroll area starts at its top.
    if (scrollsY && el.scrollTop > 0) {
      found.push({ rule: "opens-scrolled", detail: `${name(el).slice(0, 80)} opens scrolled by ${Math.round(el.scrollTop)} px` });
    }
    const box = el.getBoundingClientRect();
    const top = box.top + el.clientTop;
    const left = box.left + el.clientLeft;
    for (const child of el.children) {
      if (!shown(child)) continue;
      const c = child.getBoundingClientRect();
      if (scrollsY && el.scrollTop === 0 && c.top < top - 1) {
        found.push({ rule: "cut-at-top", detail: `${name(child).slice(0, 80)} starts ${Math.round(top - c.top)} px above its scroll area` });
        break;
      }
      if (scrollsX && el.scrollLeft === 0 && c.left < left - 1) {
        found.push({ rule: "cut-at-start", detail: `${name(child).slice(0, 80)} starts ${Math.round(left - c.left)} px before its scroll area` });
        break;
      }
    }
    if (scrollsX && s.overflowX === "auto" && el.scrollWidth > el.clientWidth + 1 && !el.matches("[role=tablist], [data-scrolls-sideways]")) {
      found.push({ rule: "sideways-scroll", detail: `${name(el).slice(0, 80)} scrolls sideways by ${el.scrollWidth - el.clientWidth} px` });
    }
  }

  const page = document.scrollingElement ?? document.documentElement;
  if (page.scrollWidth > window.innerWidth + 1) {
    found.push({ rule: "page-sideways", detail: `the page is ${page.scrollWidth} px wide in ${window.innerWidth}` });
  }
  return found;
}

/** The serious and critical axe violations of the page, then the page's own rules. */
export async function auditPage(page: Page): Promise<Finding[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(AXE_SOURCE);
  const axe = await new AxeBuilder({ page: page as never, axeSource: ";" })
    .setLegacyMode(true)
    // A logotype has no contrast requirement (WCAG 1.4.3): the brand's gold stays as drawn.
    .exclude("[data-logo]")
    .analyze();
  const findings: Finding[] = [];
  for (const v of axe.violations) {
    if (v.impact !== "serious" && v.impact !== "critical") continue;
    for (const node of v.nodes) {
      findings.push({
        rule: `axe:${v.id}`,
        detail: `${node.target.join(" ")} — ${(node.failureSummary ?? "").replace(/\s+/g, " ").slice(0, 200)}`,
      });
    }
  }
  findings.push(...(await page.evaluate(pageRules)));
  return findings;
}

/**
 * A stand-in for the desktop shell's bridge, so that the page shows its desktop surface (the
 * desktop-only panes, the guide's desktop steps): the platform is Linux, the three windows
 * exist, event listeners register, and every other command answers nothing.
 */
export function installShellStandIn(): void {
  let nextId = 1;
  const answers: Record<string, unknown> = {
    get_platform: "linux",
    "plugin:window|get_all_windows": ["main", "overlay", "ambient-widget"],
    "plugin:store|load": 1,
    "plugin:store|get_store": 1,
    "plugin:store|get": [null, false],
    "plugin:store|keys": [],
    "plugin:store|entries": [],
    "plugin:autostart|is_enabled": false,
    "plugin:global-shortcut|is_registered": false,
    screen_work_area_insets: { top: 0, right: 0, bottom: 0, left: 0 },
  };
  Object.assign(window, {
    __ORVANE__: {
      invoke: (command: string) =>
        Promise.resolve(command === "plugin:event|listen" ? nextId++ : (answers[command] ?? null)),
      listen: () => nextId++,
      unlisten: () => undefined,
    },
  });
}
