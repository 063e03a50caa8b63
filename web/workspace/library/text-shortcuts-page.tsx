import { useMemo, useState } from "react";
import { Button, Input } from "../../shared/ui";
import { triggerKey } from "./aliases";
import { useTextShortcuts } from "./hooks";
import { ItemDialogs, LibraryPageFrame, runWithToast } from "./page-frame";
import type { TextShortcut, TextShortcutInput } from "./records";
import { TextShortcutForm } from "./text-shortcut-form";
import { COMMON_TEXTS, SHORTCUT_TEXTS } from "./texts";

/** Shortcuts whose trigger, one alias or text holds the query, without case. */
export function filterShortcuts(shortcuts: TextShortcut[], query: string): TextShortcut[] {
  const q = query.trim().toLowerCase();
  if (!q) return shortcuts;
  return shortcuts.filter(
    (s) =>
      s.name.toLowerCase().includes(q) ||
      s.aliases.some((a) => a.toLowerCase().includes(q)) ||
      s.content.toLowerCase().includes(q),
  );
}

const byTrigger = (a: TextShortcut, b: TextShortcut) => a.name.localeCompare(b.name, "fr");

export function TextShortcutsPage() {
  const { shortcuts, loading, error, reload, create, update, remove } = useTextShortcuts();
  const [editing, setEditing] = useState<TextShortcut | "new" | null>(null);
  const [removing, setRemoving] = useState<TextShortcut | null>(null);
  const [query, setQuery] = useState("");
  const sorted = useMemo(() => [...shortcuts].sort(byTrigger), [shortcuts]);
  const shown = useMemo(() => filterShortcuts(sorted, query), [sorted, query]);
  const existingNames = useMemo(
    () =>
      new Set(
        shortcuts
          .filter((s) => editing === "new" || s.id !== editing?.id)
          .map((s) => triggerKey(s.name)),
      ),
    [shortcuts, editing],
  );

  const submit = async (input: TextShortcutInput) => {
    const current = editing;
    const ok =
      current && current !== "new"
        ? await runWithToast(
            () => update(current.id, input),
            { title: COMMON_TEXTS.savedTitle, description: SHORTCUT_TEXTS.updatedText },
            COMMON_TEXTS.saveFailed,
          )
        : await runWithToast(
            () => create(input),
            { title: COMMON_TEXTS.createdTitle, description: SHORTCUT_TEXTS.createdText },
            COMMON_TEXTS.saveFailed,
          );
    if (ok) setEditing(null);
  };

  return (
    <LibraryPageFrame
      title={SHORTCUT_TEXTS.title}
      subtitle={SHORTCUT_TEXTS.subtitle}
      loading={loading}
      error={error}
      onNew={() => setEditing("new")}
      onRetry={reload}
    >
      {sorted.length === 0 ? (
        <div className="flex flex-col items-center gap-3 py-8 text-center">
          <p className="font-medium">{SHORTCUT_TEXTS.empty}</p>
          <p className="max-w-md text-sm text-muted-foreground">{SHORTCUT_TEXTS.emptyHint}</p>
          <p className="text-sm">
            <span className="font-medium">{SHORTCUT_TEXTS.exampleTrigger}</span>
            {" → "}
            <span className="text-muted-foreground">{SHORTCUT_TEXTS.exampleText}</span>
          </p>
          <Button onClick={() => setEditing("new")}>{SHORTCUT_TEXTS.createFirst}</Button>
        </div>
      ) : (
        <>
          <Input
            type="search"
            aria-label={SHORTCUT_TEXTS.searchLabel}
            placeholder={SHORTCUT_TEXTS.searchPlaceholder}
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
          {shown.length === 0 ? (
            <div className="flex flex-col items-center gap-2 py-8 text-center">
              <p>{SHORTCUT_TEXTS.noMatch(query.trim())}</p>
              <Button variant="outline" onClick={() => setQuery("")}>
                {SHORTCUT_TEXTS.clearSearch}
              </Button>
            </div>
          ) : (
            <ul className="flex flex-col divide-y divide-border" aria-label={SHORTCUT_TEXTS.title}>
              {shown.map((s) => (
                <li key={s.id} className="flex items-start gap-3 py-3">
                  <div className="min-w-0 flex-1">
                    <p className="font-medium">{s.name}</p>
                    {s.aliases.length ? (
                      <p className="flex flex-wrap gap-1">
                        {s.aliases.map((alias, at) => (
                          <span key={at} className="rounded-full bg-secondary px-2 text-xs">
                            {alias}
                          </span>
                        ))}
                      </p>
                    ) : null}
                    <p className="line-clamp-2 whitespace-pre-line text-sm text-muted-foreground">
                      {s.content}
                    </p>
                  </div>
                  <div className="flex shrink-0 gap-1">
                    <Button variant="ghost" size="sm" onClick={() => setEditing(s)}>
                      {COMMON_TEXTS.edit}
                    </Button>
                    <Button variant="ghost" size="sm" onClick={() => setRemoving(s)}>
                      {COMMON_TEXTS.remove}
                    </Button>
                  </div>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      <ItemDialogs
        editing={editing}
        onCloseForm={() => setEditing(null)}
        formClassName="max-h-[90vh] max-w-xl overflow-y-auto"
        renderForm={(initial) => (
          <TextShortcutForm
            initial={initial}
            existingNames={existingNames}
            onClose={() => setEditing(null)}
            onSubmit={submit}
          />
        )}
        removing={removing}
        onCloseRemove={() => setRemoving(null)}
        removeTitle={SHORTCUT_TEXTS.removeTitle}
        removeText={SHORTCUT_TEXTS.removeText}
        removedText={SHORTCUT_TEXTS.removedText}
        remove={remove}
      />
    </LibraryPageFrame>
  );
}
