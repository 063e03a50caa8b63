import { Button, Icon } from "../../shared/ui";
import { DictionaryTab } from "./dictionary-tab";
import { CorrectionForm } from "./forms";
import { useCorrections } from "./hooks";
import { DICTIONARY_TEXTS } from "./texts";

const TEXTS = DICTIONARY_TEXTS.corrections;

export function CorrectionStatusBadge({ status }: { status: string }) {
  if (status === "confirmed") return null;
  return (
    <span
      title={DICTIONARY_TEXTS.badge.hint}
      className="rounded-full bg-secondary px-2 text-xs text-muted-foreground"
    >
      {DICTIONARY_TEXTS.badge.learning}
    </span>
  );
}

export function CorrectionsTab() {
  const { corrections, ...rest } = useCorrections();
  return (
    <DictionaryTab
      list={{ items: corrections, ...rest }}
      texts={TEXTS}
      keys={(entry) => [entry.wrongForm, entry.correctForm]}
      removeText={(entry) => TEXTS.removeText(entry.wrongForm, entry.correctForm)}
      listClassName="flex flex-col divide-y divide-border"
      empty={
        <div className="flex flex-col gap-phi-2 py-phi-4">
          <p className="font-medium">{TEXTS.emptyTitle}</p>
          <p className="text-sm text-muted-foreground">{TEXTS.emptyText}</p>
          <p className="text-sm">
            {TEXTS.exampleWrong} → {TEXTS.exampleCorrect}
          </p>
        </div>
      }
      form={(submit, entry, cancel) => (
        <CorrectionForm initial={entry} onSubmit={submit} onCancel={cancel} />
      )}
      item={(entry, edit, remove) => (
        <li key={entry.id} className="flex items-center gap-phi-2 py-phi-2">
          <span className="min-w-0 flex-1">
            {entry.wrongForm} → {entry.correctForm}
          </span>
          {entry.source === "auto" ? (
            <span title={TEXTS.auto} aria-label={TEXTS.auto} role="img">
              <Icon icon="fa-solid fa-sparkles" className="text-primary" />
            </span>
          ) : null}
          <CorrectionStatusBadge status={entry.status} />
          <Button variant="ghost" size="sm" onClick={edit}>
            {DICTIONARY_TEXTS.edit}
          </Button>
          <Button variant="ghost" size="sm" onClick={remove}>
            {DICTIONARY_TEXTS.remove}
          </Button>
        </li>
      )}
    />
  );
}
