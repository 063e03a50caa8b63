import { useSettingsStore } from "../shared/settings";
import { cn } from "../shared/ui";
import {
  DEEP_TEXT_CONFIRM_MODE_OPTIONS,
  issueLabel,
  JOURNAL_TEXTS,
  journalFooter,
  journalRows,
  useDeepTextDiagnosticsStore,
} from "./deep-text-journal";

/** The local journal of voice edits: codes and counts only. */
export function DeepTextDiagnosticsPanel() {
  const counts = useDeepTextDiagnosticsStore((state) => state.counts);
  const latest = useDeepTextDiagnosticsStore((state) => state.events[0]);
  const reset = useDeepTextDiagnosticsStore((state) => state.reset);
  const rows = journalRows(counts);
  const total = rows.reduce((sum, row) => sum + row.count, 0);
  return (
    <div className="flex flex-col gap-2 rounded-lg border border-border p-3">
      <div className="flex items-center justify-between">
        <span className="text-sm font-medium">{JOURNAL_TEXTS.title}</span>
        {total > 0 && (
          <button type="button" className="text-xs text-muted-foreground underline" onClick={reset}>
            {JOURNAL_TEXTS.clear}
          </button>
        )}
      </div>
      {total === 0 ? (
        <p className="text-xs text-muted-foreground">{JOURNAL_TEXTS.empty}</p>
      ) : (
        <>
          <ul className="flex flex-col gap-1 text-xs">
            {rows.map((row) => (
              <li key={row.issue} className="flex justify-between gap-4" data-issue={row.issue}>
                <span>{issueLabel(row.issue)}</span>
                <span className="tabular-nums">{row.count}</span>
              </li>
            ))}
          </ul>
          <p className="text-xs text-muted-foreground">{journalFooter(counts, latest)}</p>
        </>
      )}
    </div>
  );
}

/** Preview the edits before they are written, or write them at once; the hint of the current one below. */
export function DeepTextConfirmModeChoice() {
  const mode = useSettingsStore((state) => state.deepTextConfirmMode);
  const setMode = useSettingsStore((state) => state.setDeepTextConfirmMode);
  const current = DEEP_TEXT_CONFIRM_MODE_OPTIONS.find((option) => option.value === mode);
  return (
    <div className="flex flex-col gap-1">
      <div className="flex gap-2">
        {DEEP_TEXT_CONFIRM_MODE_OPTIONS.map((option) => (
          <button
            key={option.value}
            type="button"
            aria-pressed={option.value === mode}
            onClick={() => setMode(option.value)}
            className={cn(
              "rounded-md border px-3 py-1 text-sm",
              option.value === mode ? "border-primary bg-primary/10" : "border-border",
            )}
          >
            {option.label}
          </button>
        ))}
      </div>
      {current && <p className="text-xs text-muted-foreground">{current.hint}</p>}
    </div>
  );
}
