import { useCallback, useMemo, useState } from "react";
import { Button, ConfirmDialog, toast } from "../../../shared/ui";
import { useDeleteHistoryRecords } from "../hooks";
import type { HistoryEntry } from "../records";
import { recordText } from "./entry-list";
import { copiedCount, HISTORY_VIEW_TEXTS as T, removedMany, removeManyText } from "./texts";

type PendingDeletion = { single: true; id: string } | { single: false };

async function writePlainText(text: string): Promise<void> {
  if (typeof navigator === "undefined" || !navigator.clipboard) throw new Error(T.copyFailed);
  await navigator.clipboard.writeText(text);
}

function copyFailed() {
  toast({ title: T.error, description: T.copyFailed, variant: "destructive" });
}

/** The texts of the selected visible records that have one, a blank line between. */
export function selectionText(entries: readonly HistoryEntry[], selected: ReadonlySet<string>) {
  const texts = entries
    .filter((e) => selected.has(e.id))
    .map(recordText)
    .filter(Boolean);
  return { text: texts.join("\n\n"), count: texts.length };
}

/**
 * Selection, copy and deletion of the records a list shows; shared by the recent list and the
 * history page. `reload` runs after a deletion.
 */
export function useHistoryActions(visible: readonly HistoryEntry[], reload: () => void) {
  const [selectionMode, setSelectionMode] = useState(false);
  const [chosenIds, setSelectedIds] = useState<ReadonlySet<string>>(new Set());
  const [pending, setPending] = useState<PendingDeletion | null>(null);
  const { remove, removeMany } = useDeleteHistoryRecords();

  // A reload keeps only the ids still shown.
  const selectedIds = useMemo(() => {
    const shown = new Set(visible.map((e) => e.id));
    const kept = [...chosenIds].filter((id) => shown.has(id));
    return kept.length === chosenIds.size ? chosenIds : new Set(kept);
  }, [chosenIds, visible]);

  const toggleSelect = useCallback((id: string) => {
    setSelectedIds((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  }, []);

  const closeSelection = useCallback(() => {
    setSelectionMode(false);
    setSelectedIds(new Set());
  }, []);

  const copyOne = useCallback((entry: HistoryEntry) => {
    writePlainText(recordText(entry)).then(
      () => toast({ title: T.copied, description: T.copiedText }),
      copyFailed,
    );
  }, []);

  const copySelected = useCallback(() => {
    const { text, count } = selectionText(visible, selectedIds);
    if (count === 0) return;
    writePlainText(text).then(
      () => toast({ title: T.copied, description: copiedCount(count) }),
      copyFailed,
    );
  }, [visible, selectedIds]);

  const confirmDeletion = useCallback(
    (deletion: PendingDeletion) => {
      const ids = deletion.single ? [deletion.id] : [...selectedIds];
      const run = deletion.single
        ? remove(deletion.id).then(() => T.removedOne)
        : removeMany(ids).then((n) => removedMany(n));
      run.then(
        (description) => {
          toast({ title: T.removed, description });
          closeSelection();
          reload();
        },
        (failure: unknown) =>
          toast({
            title: T.error,
            description: (failure instanceof Error && failure.message) || T.removeFailed,
            variant: "destructive",
          }),
      );
    },
    [closeSelection, reload, remove, removeMany, selectedIds],
  );

  const count = selectedIds.size;
  const dialog = (
    <ConfirmDialog
      open={pending !== null}
      onOpenChange={(open) => !open && setPending(null)}
      title={pending?.single === false ? T.removeManyTitle : T.removeOneTitle}
      description={pending?.single === false ? removeManyText(count) : T.removeOneText}
      confirmLabel={T.remove}
      destructive
      onConfirm={() => {
        if (pending) confirmDeletion(pending);
        setPending(null);
      }}
    />
  );

  return {
    selectionMode,
    openSelection: () => setSelectionMode(true),
    closeSelection,
    selectedIds,
    selectAll: () => setSelectedIds(new Set(visible.map((e) => e.id))),
    toggleSelect,
    copyOne,
    copySelected,
    askDeleteOne: (entry: HistoryEntry) => setPending({ single: true, id: entry.id }),
    askDeleteSelected: () => count > 0 && setPending({ single: false }),
    dialog,
  };
}

export type HistoryActions = ReturnType<typeof useHistoryActions>;

/** What every list of records takes from its actions. */
export function entryListActions(actions: HistoryActions) {
  return {
    selectionMode: actions.selectionMode,
    selectedIds: actions.selectedIds,
    onToggleSelect: actions.toggleSelect,
    onCopy: actions.copyOne,
    onDelete: actions.askDeleteOne,
  };
}

/** The buttons of selection mode; "Tout sélectionner" where the list offers it. */
export function SelectionButtons({
  actions,
  withSelectAll = false,
}: {
  actions: HistoryActions;
  withSelectAll?: boolean;
}) {
  const count = actions.selectedIds.size;
  return (
    <>
      {withSelectAll ? (
        <Button size="sm" variant="ghost" onClick={actions.selectAll}>
          {T.selectAll}
        </Button>
      ) : null}
      <Button size="sm" variant="outline" disabled={count === 0} onClick={actions.copySelected}>
        {T.copySelected(count)}
      </Button>
      <Button
        size="sm"
        variant="outline"
        disabled={count === 0}
        onClick={actions.askDeleteSelected}
      >
        {T.removeSelected(count)}
      </Button>
      <Button size="sm" variant="ghost" onClick={actions.closeSelection}>
        {T.cancel}
      </Button>
    </>
  );
}

/** A list that could not be read, with the way to read it again. */
export function HistoryLoadFailure({ text, onRetry }: { text: string; onRetry: () => void }) {
  return (
    <div role="alert" className="flex flex-col items-start gap-phi-2 text-sm">
      <p>{text}</p>
      <Button size="sm" variant="outline" onClick={onRetry}>
        {T.reload}
      </Button>
    </div>
  );
}
