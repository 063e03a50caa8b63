import { useLayoutEffect, useRef, type ReactNode } from "react";
import { REDUCED_MOTION_QUERY } from "../../shared/platform";

const ENTER_CLASS = "animate-view-enter";

/** Plays the page-enter animation again at each route change; the first display stays still. */
export function ViewTransition({ routeKey, children }: { routeKey: string; children: ReactNode }) {
  const wrapper = useRef<HTMLDivElement>(null);
  const lastKey = useRef(routeKey);

  useLayoutEffect(() => {
    if (lastKey.current === routeKey) return;
    lastKey.current = routeKey;
    const el = wrapper.current;
    if (!el || window.matchMedia?.(REDUCED_MOTION_QUERY).matches) return;
    el.classList.remove(ENTER_CLASS);
    // Reading the width forces a layout, so the re-added class starts the animation afresh.
    void el.offsetWidth;
    el.classList.add(ENTER_CLASS);
  }, [routeKey]);

  return (
    <div
      ref={wrapper}
      className="h-full w-full"
      onAnimationEnd={(event) => {
        if (event.target === event.currentTarget) event.currentTarget.classList.remove(ENTER_CLASS);
      }}
    >
      {children}
    </div>
  );
}
