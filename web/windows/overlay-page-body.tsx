import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { isDesktopShell, useThemeClass } from "../shared/platform";
import { cn, Icon } from "../shared/ui";
import { OverlayCard } from "./overlay-card";
import { OverlayDiffList } from "./overlay-diff-list";
import {
  applyOverlayEvent,
  expireTimer,
  INITIAL_PAGE_STATE,
  PAGE_TIMER_MS,
  type OverlayPageState,
} from "./overlay-page-state";
import { confirmHint, isApplePlatform, OVERLAY_TEXTS } from "./overlay-texts";
import { OVERLAY_EVENTS, OVERLAY_LOG, type OverlayState } from "./overlay-types";
import { previewCardHeight } from "./preview-card-height";

type TimerName = keyof typeof PAGE_TIMER_MS;

const ROW_CLASSES = { top: "items-start", center: "items-center", bottom: "items-end" };
const COLUMN_CLASSES = { left: "justify-start", center: "justify-center", right: "justify-end" };

function anchorClasses(position: OverlayState["position"]): string {
  const [row, column] = position.split("-") as [
    keyof typeof ROW_CLASSES,
    keyof typeof COLUMN_CLASSES,
  ];
  return cn(ROW_CLASSES[row], COLUMN_CLASSES[column]);
}

/** The controller's events, in the page's state; listeners and timers end with the page. */
function useOverlayEvents(): OverlayPageState {
  const [page, setPage] = useState(INITIAL_PAGE_STATE);
  useEffect(() => {
    if (!isDesktopShell()) return;
    let ended = false;
    const unlisteners: (() => void)[] = [];
    let current = INITIAL_PAGE_STATE;
    const timers = new Map<TimerName, ReturnType<typeof setTimeout>>();
    const cancel = (name: TimerName) => {
      clearTimeout(timers.get(name));
      timers.delete(name);
    };
    const start = (name: TimerName) => {
      cancel(name);
      timers.set(
        name,
        setTimeout(() => {
          timers.delete(name);
          current = expireTimer(current, name);
          setPage(current);
        }, PAGE_TIMER_MS[name]),
      );
    };
    const receive = (event: string, payload: unknown) => {
      if (event === OVERLAY_EVENTS.state) console.info(`${OVERLAY_LOG} état reçu`);
      if (event === OVERLAY_EVENTS.modeNotify)
        console.info(`${OVERLAY_LOG} notification de mode reçue`);
      const { page: next, timers: requests } = applyOverlayEvent(current, event, payload);
      current = next;
      for (const [name, request] of Object.entries(requests) as [TimerName, string][])
        if (request === "start") start(name);
        else cancel(name);
      setPage(next);
    };
    console.info(`${OVERLAY_LOG} OverlayPage monté`);
    void import("../shared/shell-client").then(async (shell) => {
      if (ended) return;
      shell
        .getCurrentWindow()
        .setFocusable(false)
        .catch((error: unknown) =>
          console.warn(`${OVERLAY_LOG} setFocusable au montage KO`, error),
        );
      for (const event of Object.values(OVERLAY_EVENTS)) {
        const unlisten = await shell
          .listen(event, (e) => receive(event, e.payload))
          .catch(() => null);
        if (!unlisten) continue;
        if (ended) unlisten();
        else unlisteners.push(unlisten);
      }
    });
    return () => {
      ended = true;
      for (const unlisten of unlisteners) unlisten();
      for (const name of Array.from(timers.keys())) cancel(name);
    };
  }, []);
  return page;
}

function useWindowHeight(previewOn: boolean): number {
  const [height, setHeight] = useState(() => window.innerHeight);
  useEffect(() => {
    const read = () => setHeight(window.innerHeight);
    window.addEventListener("resize", read);
    return () => window.removeEventListener("resize", read);
  }, []);
  useEffect(() => {
    if (!previewOn) return;
    // The window grows after the event arrives.
    const read = () => setHeight(window.innerHeight);
    read();
    const frame = requestAnimationFrame(read);
    const soon = setTimeout(read, 50);
    const later = setTimeout(read, 200);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(soon);
      clearTimeout(later);
    };
  }, [previewOn]);
  return height;
}

function OverlayPreview({ page, windowHeight }: { page: OverlayPageState; windowHeight: number }) {
  const content = useRef<HTMLDivElement>(null);
  const [natural, setNatural] = useState<number | null>(null);
  const deepText = page.deepText!;
  useLayoutEffect(() => {
    if (page.collapsing || !content.current) return;
    setNatural(content.current.scrollHeight || null);
  }, [deepText.message, deepText.edits, windowHeight, page.collapsing]);
  const { height, overflowing } = previewCardHeight({
    windowHeight,
    containerHeight: page.containerHeight,
    naturalHeight: natural,
    collapsing: page.collapsing,
  });
  return (
    <div
      data-testid="overlay-preview"
      className="relative flex w-full max-w-[640px] flex-col overflow-hidden rounded-2xl border border-border bg-card/95 text-card-foreground shadow-lg"
      style={{ height: `${height}px` }}
    >
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div ref={content} className="flex flex-col gap-3 p-4">
          <h2 className="flex items-center gap-2 text-sm font-semibold">
            <Icon icon="fa-duotone fa-solid fa-sparkles" />
            {OVERLAY_TEXTS.confirmTitle}
          </h2>
          {deepText.edits ? (
            <OverlayDiffList edits={deepText.edits} total={deepText.total} />
          ) : (
            <p className="whitespace-pre-line text-sm">
              {deepText.message || OVERLAY_TEXTS.emptyField}
            </p>
          )}
        </div>
      </div>
      {overflowing && (
        <div className="pointer-events-none absolute inset-x-0 bottom-10 bg-gradient-to-t from-card to-transparent pt-8 text-center text-xs text-muted-foreground">
          {OVERLAY_TEXTS.overflow}
        </div>
      )}
      <footer className="shrink-0 border-t border-border px-4 py-2 text-xs text-muted-foreground">
        {confirmHint(isApplePlatform(navigator.userAgent))}
      </footer>
    </div>
  );
}

/** The overlay window's page: it only listens to the main window's controller. */
export default function OverlayPageBody() {
  // The theme chosen in the main window after this page loaded reaches it too.
  useThemeClass();
  const page = useOverlayEvents();
  const previewOn = page.deepText !== null && page.deepText.sticky;
  const windowHeight = useWindowHeight(previewOn);
  return (
    <div className={cn("flex h-screen w-screen", anchorClasses(page.state.position))}>
      {previewOn ? (
        <OverlayPreview page={page} windowHeight={windowHeight} />
      ) : (
        <OverlayCard page={page} />
      )}
    </div>
  );
}
