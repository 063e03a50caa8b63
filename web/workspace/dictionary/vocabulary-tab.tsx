import { Button, Icon } from "../../shared/ui";
import { DictionaryTab } from "./dictionary-tab";
import { VocabularyForm } from "./forms";
import { useVocabulary } from "./hooks";
import { DICTIONARY_TEXTS } from "./texts";

const TEXTS = DICTIONARY_TEXTS.vocabulary;

export function VocabularyTab() {
  const { terms, ...rest } = useVocabulary();
  return (
    <DictionaryTab
      list={{ items: terms, ...rest }}
      texts={TEXTS}
      keys={(term) => [term.term]}
      removeText={(term) => TEXTS.removeText(term.term)}
      listClassName="flex flex-wrap gap-phi-2"
      empty={
        <div className="flex flex-col gap-phi-2 py-phi-4">
          <p className="font-medium">{TEXTS.emptyTitle}</p>
          <p className="text-sm text-muted-foreground">{TEXTS.emptyText}</p>
          <p className="flex gap-phi-2 text-sm">
            {TEXTS.examples.map((example) => (
              <span key={example} className="rounded-full bg-secondary px-2">
                {example}
              </span>
            ))}
          </p>
        </div>
      }
      form={(submit, term, cancel) => (
        <VocabularyForm initial={term} onSubmit={submit} onCancel={cancel} />
      )}
      item={(term, edit, remove) => (
        <li
          key={term.id}
          className="flex items-center gap-1 rounded-full bg-secondary py-1 pl-3 pr-1"
        >
          <span>{term.term}</span>
          <Button
            variant="ghost"
            size="sm"
            aria-label={`${DICTIONARY_TEXTS.edit} ${term.term}`}
            title={DICTIONARY_TEXTS.edit}
            onClick={edit}
          >
            <Icon icon="fa-regular fa-pen" />
          </Button>
          <Button
            variant="ghost"
            size="sm"
            aria-label={`${DICTIONARY_TEXTS.remove} ${term.term}`}
            title={DICTIONARY_TEXTS.remove}
            onClick={remove}
          >
            <Icon icon="fa-regular fa-xmark" />
          </Button>
        </li>
      )}
    />
  );
}
