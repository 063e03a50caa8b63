import { Fragment, useEffect, useState } from "react";
import { REDUCED_MOTION_QUERY, useMediaQuery } from "../../shared/platform";
import { useSettingsStore } from "../../shared/settings";
import { cn, Icon } from "../../shared/ui";
import { PasteDemoWindow, WordWindow } from "./demo-windows";
import { EDIT_DEMO as E, keyCapsOf, PASTE_DEMO as P } from "./texts";

export const PASTE_DELAY_MS = 680;
export const NEXT_APP_MS = 2_400;

export function KeyCaps({ combo }: { combo: string }) {
  return (
    <span className="inline-flex items-center gap-1">
      {keyCapsOf(combo).map((key, i) => (
        <span key={i} className="inline-flex items-center gap-1">
          {i > 0 ? <span aria-hidden>+</span> : null}
          <kbd className="rounded border border-border bg-muted px-1.5 py-0.5 text-xs">{key}</kbd>
        </span>
      ))}
    </span>
  );
}

/** The sample pasted into four mock applications in turn. */
export function PasteDemo() {
  const reduced = useMediaQuery(REDUCED_MOTION_QUERY);
  const combo = useSettingsStore((s) => s.shortcuts.toggleDictation);
  const [shown, setShown] = useState({ app: 0, pasted: false, round: 0 });

  useEffect(() => {
    if (reduced) return;
    const timer = shown.pasted
      ? setTimeout(
          () =>
            setShown((s) => ({ app: (s.app + 1) % P.apps.length, pasted: false, round: s.round })),
          NEXT_APP_MS,
        )
      : setTimeout(() => setShown((s) => ({ ...s, pasted: true })), PASTE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [reduced, shown]);

  const pasted = reduced || shown.pasted;
  const app = P.apps[shown.app]!;
  return (
    <div className="flex flex-col gap-2">
      <div role="tablist" aria-label={P.tabsLabel} className="flex gap-1">
        {P.apps.map((name, i) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={i === shown.app}
            onClick={() => setShown((s) => ({ app: i, pasted: false, round: s.round + 1 }))}
            className={cn(
              "rounded-full px-2 py-0.5 text-xs",
              i === shown.app ? "bg-primary text-primary-foreground" : "bg-muted",
            )}
          >
            {name}
          </button>
        ))}
      </div>
      <div
        key={`${shown.app}-${shown.round}`}
        className={reduced ? "" : "onb-slide-enter"}
        data-testid="paste-demo-app"
        data-app={app}
      >
        <PasteDemoWindow
          app={app}
          field={
            pasted ? (
              <span className={reduced ? "" : "onb-field-enter"} data-testid="paste-demo-text">
                {P.sample}
              </span>
            ) : (
              <span className="onb-caret" aria-hidden />
            )
          }
        />
      </div>
      <p className="flex items-center gap-2 text-xs text-muted-foreground">
        <Icon icon="fa-duotone fa-solid fa-keyboard" />
        <KeyCaps combo={combo} /> {P.launches}
      </p>
    </div>
  );
}

export const EDIT_TIMINGS = {
  pause: 700,
  perChar: 16,
  beforeValidate: 1_600,
  pressed: 500,
  rest: 2_800,
};

type EditPhase =
  | { at: "idle" }
  | { at: "typing"; chars: number }
  | { at: "confirm"; pressed: boolean }
  | { at: "done" };

/** A dictated correction proposed, confirmed and applied to a report, in a loop. */
export function EditDemo() {
  const reduced = useMediaQuery(REDUCED_MOTION_QUERY);
  const [phase, setPhase] = useState<EditPhase>({ at: "idle" });

  useEffect(() => {
    if (reduced) return;
    const after = (ms: number, next: EditPhase) => setTimeout(() => setPhase(next), ms);
    let timer: ReturnType<typeof setTimeout>;
    switch (phase.at) {
      case "idle":
        timer = after(EDIT_TIMINGS.pause, { at: "typing", chars: 0 });
        break;
      case "typing":
        timer =
          phase.chars < E.dictated.length
            ? after(EDIT_TIMINGS.perChar, { at: "typing", chars: phase.chars + 1 })
            : after(EDIT_TIMINGS.pause, { at: "confirm", pressed: false });
        break;
      case "confirm":
        timer = phase.pressed
          ? after(EDIT_TIMINGS.pressed, { at: "done" })
          : after(EDIT_TIMINGS.beforeValidate, { at: "confirm", pressed: true });
        break;
      case "done":
        timer = after(EDIT_TIMINGS.rest, { at: "idle" });
        break;
    }
    return () => clearTimeout(timer);
  }, [reduced, phase]);

  const current: EditPhase = reduced ? { at: "done" } : phase;
  const applied = current.at === "done";
  // The cards float over the window, as the overlay does over the word processor.
  const card =
    "absolute inset-x-3 bottom-3 flex flex-col gap-1 rounded-phi-md border border-border bg-card p-2 shadow-lg onb-mod-card-in";
  return (
    <div className="relative text-xs" data-testid="edit-demo" data-phase={current.at}>
      <WordWindow>
        <dl className="grid grid-cols-[auto_1fr] gap-x-2 gap-y-0.5">
          {E.sections.map(([heading, text]) => (
            <Fragment key={heading}>
              <dt className="font-semibold">{heading}</dt>
              <dd
                className={cn(
                  heading === "Traitements" &&
                    applied &&
                    "rounded-sm bg-brand-soft px-0.5 onb-tx-flash",
                )}
              >
                {heading === "Traitements" && applied ? E.added : text}
              </dd>
            </Fragment>
          ))}
        </dl>
      </WordWindow>
      {current.at === "typing" ? (
        <div className={card}>
          <p className="flex items-center gap-1 font-semibold">
            <span className="size-2 animate-pulse rounded-full bg-red-500" aria-hidden />
            {E.recording}
          </p>
          <p>{E.dictated.slice(0, current.chars)}</p>
        </div>
      ) : null}
      {current.at === "confirm" ? (
        <div className={card}>
          <p className="flex items-center gap-1 font-semibold">
            <Icon icon="fa-duotone fa-solid fa-sparkles" />
            {E.confirm}
          </p>
          <p className="text-muted-foreground">« {E.dictated} »</p>
          <p className="flex items-center gap-1 font-medium">
            <span className="flex size-4 items-center justify-center rounded-full bg-primary text-[0.6rem] text-primary-foreground">
              1
            </span>
            {E.kind}
          </p>
          <p>
            <span className="text-muted-foreground">{E.context}</span>
            <del className="text-destructive">{E.removed}</del>{" "}
            <ins className="text-primary underline">{E.added}</ins>
          </p>
          <div className="flex justify-end gap-2">
            <span className="rounded border border-border px-2 py-0.5">{E.cancel}</span>
            <span
              className={cn(
                "rounded bg-primary px-2 py-0.5 text-primary-foreground",
                current.pressed && "scale-95 opacity-80",
              )}
              data-pressed={current.pressed}
            >
              {E.validate}
            </span>
          </div>
          <p className="text-muted-foreground">{E.hint}</p>
        </div>
      ) : null}
    </div>
  );
}
