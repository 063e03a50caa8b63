import { Button, Icon } from "../../shared/ui";
import { ACTIVITY_KIND_LABELS, type ActivitySummary } from "../activity-list";
import { PANEL_TEXTS } from "./texts";

const KIND_ICONS: Record<ActivitySummary["kind"], string> = {
  voice_dictation: "fa-duotone fa-solid fa-microphone",
  assistant: "fa-duotone fa-solid fa-sparkles",
  ambient_transcription: "fa-duotone fa-solid fa-stethoscope",
};

function timeOf(item: ActivitySummary): string {
  if (item.status === "live") return PANEL_TEXTS.justNow;
  const at = new Date(item.createdAt);
  if (Number.isNaN(at.getTime())) return "";
  return at.toLocaleTimeString("fr-FR", { hour: "2-digit", minute: "2-digit" });
}

/** The document's activities inside the tool rail. */
export function DocumentActivityItems({
  items,
  emptyText,
  onReplay,
}: {
  items: ActivitySummary[];
  emptyText: string;
  onReplay?: (item: ActivitySummary) => void;
}) {
  return (
    <section aria-label={PANEL_TEXTS.activityHeading} className="flex flex-col gap-phi-2">
      <h3 className="text-sm font-semibold">{PANEL_TEXTS.activityHeading}</h3>
      {items.length === 0 ? (
        <div className="text-sm text-muted-foreground">
          <p className="font-medium">{PANEL_TEXTS.activityEmpty}</p>
          <p>{emptyText}</p>
        </div>
      ) : (
        <ul className="flex flex-col gap-phi-2">
          {items.map((item) => (
            <li
              key={item.id}
              data-status={item.status}
              className="flex flex-col gap-1 rounded-phi-md bg-secondary p-phi-2 text-sm"
            >
              <div className="flex items-center gap-phi-2 text-xs text-muted-foreground">
                <Icon icon={KIND_ICONS[item.kind]} />
                <span>
                  {ACTIVITY_KIND_LABELS[item.kind]}
                  {item.status === "live" ? PANEL_TEXTS.live : ""}
                </span>
                <span className="ml-auto">{timeOf(item)}</span>
              </div>
              <p className={item.status === "error" ? "text-destructive" : undefined}>
                {item.summary}
              </p>
              {onReplay && item.status !== "live" && item.historyRecordId ? (
                <Button
                  variant="ghost"
                  size="sm"
                  className="self-start"
                  aria-label={PANEL_TEXTS.replayLabel}
                  onClick={() => onReplay(item)}
                >
                  <Icon icon="fa-solid fa-rotate-right" className="mr-phi-2" />
                  {PANEL_TEXTS.replay}
                </Button>
              ) : null}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
