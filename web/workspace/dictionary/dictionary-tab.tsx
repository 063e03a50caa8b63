import { useState, type ReactNode } from "react";
import { ConfirmDialog } from "../../shared/ui";
import type { DictionaryList } from "./hooks";
import { ListFrame, matches, sortedBy, withToasts } from "./list-frame";
import { DICTIONARY_TEXTS } from "./texts";

interface Notice {
  title: string;
  description: string;
}

export interface TabTexts {
  intro: string;
  search: string;
  searchLabel: string;
  noMatch: (query: string) => string;
  removeTitle: string;
  added: Notice;
  updated: Notice;
  removed: Notice;
}

type Submit<I> = (value: I) => Promise<boolean>;

export interface DictionaryTabProps<T extends { id: string }, I> {
  list: DictionaryList<T, I>;
  texts: TabTexts;
  /** The texts the search looks in; the first one orders the list. */
  keys: (item: T) => string[];
  removeText: (item: T) => string;
  empty: ReactNode;
  listClassName: string;
  form: (submit: Submit<I>, item?: T, cancel?: () => void) => ReactNode;
  item: (item: T, edit: () => void, remove: () => void) => ReactNode;
}

/** One tab of the dictionary: add form, search, entries edited in place, deletion asked first. */
export function DictionaryTab<T extends { id: string }, I>(props: DictionaryTabProps<T, I>) {
  const { list, texts } = props;
  const [query, setQuery] = useState("");
  const [editing, setEditing] = useState<string | null>(null);
  const [removing, setRemoving] = useState<T | null>(null);
  const shown = sortedBy(
    list.items.filter((item) => matches(query, ...props.keys(item))),
    (item) => props.keys(item)[0] ?? "",
  );
  const add: Submit<I> = (value) =>
    withToasts(() => list.create(value), texts.added, DICTIONARY_TEXTS.addFailed);
  const save = (id: string) => async (value: I) => {
    const ok = await withToasts(
      () => list.update(id, value),
      texts.updated,
      DICTIONARY_TEXTS.saveFailed,
    );
    if (ok) setEditing(null);
    return ok;
  };

  return (
    <>
      <ListFrame
        intro={texts.intro}
        form={props.form(add)}
        loading={list.loading}
        error={list.error}
        onRetry={list.reload}
        hasItems={list.items.length > 0}
        hasMatches={shown.length > 0}
        query={query}
        onQuery={setQuery}
        searchLabel={texts.searchLabel}
        searchPlaceholder={texts.search}
        empty={props.empty}
        noMatch={texts.noMatch}
      >
        <ul className={props.listClassName}>
          {shown.map((item) =>
            editing === item.id ? (
              <li key={item.id} className="w-full py-phi-2">
                {props.form(save(item.id), item, () => setEditing(null))}
              </li>
            ) : (
              props.item(
                item,
                () => setEditing(item.id),
                () => setRemoving(item),
              )
            ),
          )}
        </ul>
      </ListFrame>
      <ConfirmDialog
        open={removing !== null}
        onOpenChange={(open) => !open && setRemoving(null)}
        title={texts.removeTitle}
        description={removing ? props.removeText(removing) : ""}
        confirmLabel={DICTIONARY_TEXTS.remove}
        destructive
        onConfirm={() => {
          const item = removing;
          if (item)
            void withToasts(
              () => list.remove(item.id),
              texts.removed,
              DICTIONARY_TEXTS.removeFailed,
            );
        }}
      />
    </>
  );
}
