import { useEffect, useRef, useState, type CSSProperties } from "react";

/** How far the mode card folds, in pixels of wheel movement. */
export const COLLAPSE_MAX = 160;
const LINE_PX = 16;

const clamp01 = (x: number) => Math.min(1, Math.max(0, x));

/** A wheel movement in pixels: lines count 16 px, pages the area's height. */
export function wheelPixels(
  event: Pick<WheelEvent, "deltaY" | "deltaMode">,
  areaHeight: number,
): number {
  if (event.deltaMode === 1) return event.deltaY * LINE_PX;
  if (event.deltaMode === 2) return event.deltaY * areaHeight;
  return event.deltaY;
}

/**
 * The folded amount after a movement, or null when the movement is the area's own scroll.
 * Down folds until the card is folded; up unfolds only once the area is back at its top.
 */
export function foldAfter(
  amount: number,
  dy: number,
  atTop: boolean,
  reducedMotion: boolean,
): number | null {
  if (dy > 0 && amount < COLLAPSE_MAX)
    return reducedMotion ? COLLAPSE_MAX : Math.min(COLLAPSE_MAX, amount + dy);
  if (dy < 0 && amount > 0 && atTop) return reducedMotion ? 0 : Math.max(0, amount + dy);
  return null;
}

export interface ModeCardStyles {
  card: CSSProperties;
  example: CSSProperties;
  label: CSSProperties;
}

/** The card's example box and label block for a folded amount. */
export function modeCardStyles(amount: number): ModeCardStyles {
  const p = clamp01(amount / 90);
  const q = clamp01((amount - 90) / 70);
  return {
    card: { gap: `${8 - 4 * clamp01(amount / COLLAPSE_MAX)}px` },
    example: {
      maxHeight: `${(1 - p) * 140}px`,
      opacity: 1 - p,
      paddingTop: `${(1 - p) * 6}px`,
      paddingBottom: `${(1 - p) * 6}px`,
      overflow: "hidden",
    },
    label: { maxHeight: `${(1 - q) * 48}px`, opacity: 1 - q, overflow: "hidden" },
  };
}

/**
 * Folds the mode card while the wheel scrolls the area down, before the area itself scrolls;
 * unfolds it when the area is back at its top. Inactive while a dictation runs, and unfolded
 * whenever it becomes active again.
 */
export function useModeCardCollapse(
  area: HTMLElement | null,
  active: boolean,
  reducedMotion: boolean,
): number {
  const [folded, setFolded] = useState({ amount: 0, active });
  const current = useRef(0);
  const reduced = useRef(reducedMotion);
  if (folded.active !== active) setFolded({ amount: 0, active });

  const amount = active ? folded.amount : 0;

  useEffect(() => {
    reduced.current = reducedMotion;
    current.current = amount;
  }, [reducedMotion, amount]);

  useEffect(() => {
    if (!active || !area) return;
    const onWheel = (event: WheelEvent) => {
      const dy = wheelPixels(event, area.clientHeight);
      const next = foldAfter(current.current, dy, area.scrollTop <= 0, reduced.current);
      if (next === null) return;
      event.preventDefault();
      if (dy < 0) area.scrollTop = 0;
      current.current = next;
      setFolded({ amount: next, active: true });
    };
    area.addEventListener("wheel", onWheel, { passive: false });
    return () => area.removeEventListener("wheel", onWheel);
  }, [area, active]);

  return amount;
}
