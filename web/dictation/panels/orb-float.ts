import { useCallback, useEffect, useLayoutEffect, useRef } from "react";

export const ORB_FLOAT_CLASS = "orb-float";
export const ORB_FLOAT_MS = 500;

/**
 * Keeps the floating dictation button over its home slot while idle and over its live slot
 * while a dictation runs; the button is positioned inside its parent element.
 */
export function useOrbFloat(live: boolean) {
  const orbRef = useRef<HTMLDivElement | null>(null);
  const homeSlotRef = useRef<HTMLDivElement | null>(null);
  const liveSlotRef = useRef<HTMLDivElement | null>(null);
  const liveNow = useRef(live);
  const placed = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const reposition = useCallback(() => {
    const orb = orbRef.current;
    const slot = (liveNow.current ? liveSlotRef : homeSlotRef).current;
    const frame = orb?.parentElement;
    if (!orb || !slot || !frame) return;
    const f = frame.getBoundingClientRect();
    const s = slot.getBoundingClientRect();
    const o = orb.getBoundingClientRect();
    orb.style.left = `${s.left - f.left + frame.scrollLeft + (s.width - o.width) / 2}px`;
    orb.style.top = `${s.top - f.top + frame.scrollTop + (s.height - o.height) / 2}px`;
  }, []);

  useLayoutEffect(() => {
    liveNow.current = live;
    const orb = orbRef.current;
    if (orb && placed.current) {
      // Only a move between slots glides; the first placement is immediate.
      orb.classList.add(ORB_FLOAT_CLASS);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => orb.classList.remove(ORB_FLOAT_CLASS), ORB_FLOAT_MS);
    }
    reposition();
    placed.current = true;
  }, [live, reposition]);

  useEffect(() => {
    window.addEventListener("resize", reposition);
    return () => {
      window.removeEventListener("resize", reposition);
      clearTimeout(timer.current);
    };
  }, [reposition]);

  return { orbRef, homeSlotRef, liveSlotRef, reposition };
}
