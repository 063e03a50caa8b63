// The main window's bottom-right corner (the toasts, the feedback button, the reminder card)
// kept out from under the ambient widget, which stays on top of it wherever the user put it.
import { useEffect } from "react";
import type { WindowFrame } from "../shared/shell-client";
import { AMBIENT_WIDGET_LABEL } from "./ambient-widget";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * How far the corner's content moves up (bottom) or left (right), in CSS pixels; crowded when
 * the room left beside the move is that of a small computer window, where the page leaves out
 * the corner's optional content (the reminder card, which would cover the page's controls).
 */
export interface CornerClearance {
  bottom: number;
  right: number;
  crowded: boolean;
}

export const NO_CLEARANCE: CornerClearance = Object.freeze({
  bottom: 0,
  right: 0,
  crowded: false,
});

/** What the corner holds at most: the toasts' column, and the reminder card above the bottom. */
export const CORNER_CONTENT = Object.freeze({ width: 420, height: 320 });

/** Under this, the reminder card is left out of a computer window (its own media query). */
export const SMALL_WINDOW = Object.freeze({ width: 960, height: 600 });

/** The custom properties on the root element that the corner's content adds to its offsets. */
export const CLEARANCE_PROPERTIES = Object.freeze({
  bottom: "--corner-clear-bottom",
  right: "--corner-clear-right",
});
/** The root element's attribute while the room left is crowded. */
export const CROWDED_ATTRIBUTE = "data-corner-crowded";

/**
 * The clearance that takes the corner's content out of the widget's way: nothing when the
 * widget (null: hidden) is off the viewport or away from the corner, else the shorter of the
 * moves above it and beside it that leaves the content room in the viewport. Both rectangles
 * are on the desktop, in logical pixels; the viewport is the main window's client area.
 */
export function cornerClearance(viewport: Rect, widget: Rect | null): CornerClearance {
  if (!widget) return NO_CLEARANCE;
  const right = viewport.x + viewport.width;
  const bottom = viewport.y + viewport.height;
  const over = {
    left: Math.max(viewport.x, widget.x),
    top: Math.max(viewport.y, widget.y),
    right: Math.min(right, widget.x + widget.width),
    bottom: Math.min(bottom, widget.y + widget.height),
  };
  if (over.right <= over.left || over.bottom <= over.top) return NO_CLEARANCE;
  if (over.right <= right - CORNER_CONTENT.width || over.bottom <= bottom - CORNER_CONTENT.height)
    return NO_CLEARANCE;
  const up = Math.ceil(bottom - over.top);
  const aside = Math.ceil(right - over.left);
  const upFits = viewport.height - up >= CORNER_CONTENT.height;
  const asideFits = viewport.width - aside >= CORNER_CONTENT.width;
  const goUp = upFits === asideFits ? up <= aside : upFits;
  const [clearBottom, clearRight] = goUp ? [up, 0] : [0, aside];
  const crowded =
    viewport.width - clearRight < SMALL_WINDOW.width ||
    viewport.height - clearBottom < SMALL_WINDOW.height;
  return { bottom: clearBottom, right: clearRight, crowded };
}

function frameRect(frame: WindowFrame | undefined): Rect | null {
  return frame?.visible ? frame : null;
}

function applyClearance(root: HTMLElement, clearance: CornerClearance): void {
  for (const side of ["bottom", "right"] as const) {
    if (clearance[side] > 0)
      root.style.setProperty(CLEARANCE_PROPERTIES[side], `${clearance[side]}px`);
    else root.style.removeProperty(CLEARANCE_PROPERTIES[side]);
  }
  root.toggleAttribute(CROWDED_ATTRIBUTE, clearance.crowded);
}

/**
 * Inside the desktop shell's main window: follows both windows' frames (the shell's event, after
 * a first reading) and sets the clearance on the root element.
 */
export function useCornerClearance(active: boolean): void {
  useEffect(() => {
    if (!active) return;
    const root = document.documentElement;
    const frames = new Map<string, WindowFrame>();
    const update = () => {
      const main = frames.get("main");
      applyClearance(
        root,
        main ? cornerClearance(main, frameRect(frames.get(AMBIENT_WIDGET_LABEL))) : NO_CLEARANCE,
      );
    };
    let stopped = false;
    let unlisten: (() => void) | null = null;
    void (async () => {
      const shell = await import("../shared/shell-client");
      const stop = await shell.onWindowFrame(({ payload }) => {
        frames.set(payload.label, payload);
        update();
      });
      if (stopped) return stop();
      unlisten = stop;
      // The frames as they are now, unless the event has told them meanwhile.
      await Promise.all(
        ["main", AMBIENT_WIDGET_LABEL].map(async (label) => {
          const frame = await new shell.Window(label).frame();
          if (!frames.has(label)) frames.set(label, frame);
        }),
      );
      if (!stopped) update();
    })().catch((error) => console.warn("[orvane] corner clearance KO", error));
    return () => {
      stopped = true;
      unlisten?.();
      applyClearance(root, NO_CLEARANCE);
    };
  }, [active]);
}
