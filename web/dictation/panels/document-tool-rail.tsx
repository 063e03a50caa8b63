import type { ReactNode } from "react";
import { cn } from "../../shared/ui";
import type { ActivitySummary } from "../activity-list";
import { DictationModeSwitch, MicOrb } from "../controls";
import { ActivityRail } from "../history-views/activity-rail";
import type { DictationControlProps } from "./orb-actions";
import { dictationTabTexts, liveCaption, PANEL_TEXTS } from "./texts";

export type RailTab = "dictation" | "consultation";

export interface DocumentToolRailProps extends DictationControlProps {
  tab: RailTab;
  onTabChange: (tab: RailTab) => void;
  /** The document does not exist yet. */
  unavailable?: boolean;
  partialText: string;
  activities: ActivitySummary[];
  onReplay?: (item: ActivitySummary) => void;
  /** The consultation tab's views. */
  consultation?: ReactNode;
}

const TABS: { id: RailTab; label: string }[] = [
  { id: "dictation", label: PANEL_TEXTS.dictationTab },
  { id: "consultation", label: PANEL_TEXTS.consultationTab },
];

/** The document page's side panel on computers: dictation and consultation tools. */
export function DocumentToolRail(props: DocumentToolRailProps) {
  const { tab, mode, orbState } = props;
  const assistant = mode === "assistant";
  const finished = props.activities.filter((item) => item.status !== "live");
  const texts = dictationTabTexts({
    unavailable: props.unavailable ?? false,
    orbState,
    assistant,
    hasFinishedActivities: finished.length > 0,
  });
  const caption = liveCaption(orbState, assistant, props.partialText);
  const busy = orbState === "transcribing" || orbState === "structuring";
  const emptyText =
    tab === "consultation"
      ? PANEL_TEXTS.activityEmptyConsultation
      : assistant
        ? PANEL_TEXTS.activityEmptyAssistant
        : undefined;
  return (
    <section
      aria-label={PANEL_TEXTS.toolsLabel}
      className="hidden w-72 shrink-0 flex-col gap-phi-3 overflow-y-auto border-l border-border p-phi-3 md:flex"
    >
      <div role="tablist" aria-label={PANEL_TEXTS.toolsLabel} className="flex gap-1">
        {TABS.map(({ id, label }) => (
          <button
            key={id}
            type="button"
            role="tab"
            id={`rail-tab-${id}`}
            aria-controls={`rail-panel-${id}`}
            aria-selected={tab === id}
            onClick={() => props.onTabChange(id)}
            className={cn(
              "flex-1 rounded-phi-md px-phi-2 py-1 text-sm",
              tab === id ? "bg-secondary font-semibold" : "text-muted-foreground",
            )}
          >
            {label}
          </button>
        ))}
      </div>
      <div
        role="tabpanel"
        id={`rail-panel-${tab}`}
        aria-labelledby={`rail-tab-${tab}`}
        className="flex flex-col items-center gap-phi-2"
      >
        {tab === "dictation" ? (
          <>
            <DictationModeSwitch
              mode={mode}
              onSwitch={props.onSwitchMode}
              locked={props.modeLocked ?? false}
              compact
            />
            <MicOrb
              state={orbState}
              level={props.level}
              size="sm"
              tone={assistant ? "assistant" : "default"}
              disabled={(props.unavailable ?? false) || (props.orbDisabled ?? false) || busy}
              ariaLabel={texts.button}
              {...props.orb}
            />
            <p className="text-sm font-medium" role="status">
              {texts.status}
            </p>
            <p className="text-center text-xs text-muted-foreground">{texts.hint}</p>
            {caption ? (
              <div className="w-full rounded-phi-md border border-border p-phi-2 text-sm">
                <p className="text-xs font-semibold uppercase text-muted-foreground">{caption}</p>
                <p className="line-clamp-3">{props.partialText}</p>
              </div>
            ) : null}
          </>
        ) : (
          props.consultation
        )}
      </div>
      <ActivityRail
        variant="split"
        activities={finished}
        emptyDescription={emptyText}
        onReplay={props.onReplay}
      />
    </section>
  );
}
