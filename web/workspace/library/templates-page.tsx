import { useMemo, useState } from "react";
import { Button, Icon } from "../../shared/ui";
import { htmlBlocksToText, toEditorHtml } from "../text";
import { useTemplates } from "./hooks";
import { ItemDialogs, LibraryPageFrame, runWithToast } from "./page-frame";
import { templateTypeLabel, type Template, type TemplateInput } from "./records";
import { copyTemplateContent, TemplateForm } from "./template-form";
import { COMMON_TEXTS, TEMPLATE_LIMITS, TEMPLATE_TEXTS } from "./texts";

/** "Copie de " and the name, cut to the name's limit. */
export function duplicateName(name: string): string {
  return (TEMPLATE_TEXTS.copyPrefix + name).slice(0, TEMPLATE_LIMITS.name);
}

const byName = (a: Template, b: Template) => a.name.localeCompare(b.name, "fr");

export function TemplatesPage() {
  const { templates, loading, error, reload, create, update, remove } = useTemplates();
  const [editing, setEditing] = useState<Template | "new" | null>(null);
  const [removing, setRemoving] = useState<Template | null>(null);
  const sorted = useMemo(() => [...templates].sort(byName), [templates]);

  const submit = async (input: TemplateInput) => {
    const current = editing;
    const ok =
      current && current !== "new"
        ? await runWithToast(
            () =>
              update(current.id, {
                name: input.name,
                description: input.description,
                content: input.content,
                aiInstructions: input.aiInstructions,
              }),
            { title: COMMON_TEXTS.savedTitle, description: TEMPLATE_TEXTS.updatedText },
            COMMON_TEXTS.saveFailed,
          )
        : await runWithToast(
            () => create(input),
            { title: COMMON_TEXTS.createdTitle, description: TEMPLATE_TEXTS.createdText },
            COMMON_TEXTS.saveFailed,
          );
    if (ok) setEditing(null);
  };

  const duplicate = (t: Template) =>
    void runWithToast(
      () =>
        create({
          name: duplicateName(t.name),
          documentType: t.documentType,
          description: t.description,
          content: t.content,
          aiInstructions: t.aiInstructions,
        }),
      { title: TEMPLATE_TEXTS.duplicatedTitle, description: TEMPLATE_TEXTS.duplicatedText },
      TEMPLATE_TEXTS.duplicateFailed,
    );

  return (
    <LibraryPageFrame
      title={TEMPLATE_TEXTS.title}
      subtitle={TEMPLATE_TEXTS.subtitle}
      loading={loading}
      error={error}
      onNew={() => setEditing("new")}
      onRetry={reload}
    >
      {sorted.length === 0 ? (
        <div className="flex flex-col items-center gap-2 py-8 text-center">
          <p className="font-medium">{TEMPLATE_TEXTS.empty}</p>
          <p className="text-sm text-muted-foreground">{TEMPLATE_TEXTS.emptyHint}</p>
        </div>
      ) : (
        <ul className="flex flex-col divide-y divide-border" aria-label={TEMPLATE_TEXTS.title}>
          {sorted.map((t) => (
            <li key={t.id} className="flex items-start gap-3 py-3">
              <div className="min-w-0 flex-1">
                <p className="flex items-center gap-2">
                  <span className="truncate font-medium">{t.name}</span>
                  <span className="text-xs text-muted-foreground">
                    {templateTypeLabel(t.documentType)}
                  </span>
                  {t.isDefault ? (
                    <span className="rounded-full bg-secondary px-2 text-xs">
                      {TEMPLATE_TEXTS.defaultBadge}
                    </span>
                  ) : null}
                </p>
                {t.description ? (
                  <p className="text-sm text-muted-foreground" title={TEMPLATE_TEXTS.contextHint}>
                    {t.description}
                  </p>
                ) : null}
                <p className="line-clamp-2 whitespace-pre-line text-sm text-muted-foreground">
                  {htmlBlocksToText(t.content)}
                </p>
              </div>
              <div className="flex shrink-0 gap-1">
                <Button
                  variant="ghost"
                  size="sm"
                  aria-label={TEMPLATE_TEXTS.copy}
                  title={TEMPLATE_TEXTS.copy}
                  onClick={() =>
                    void copyTemplateContent(toEditorHtml(t.content), htmlBlocksToText(t.content))
                  }
                >
                  <Icon icon="fa-regular fa-copy" />
                </Button>
                <Button variant="ghost" size="sm" onClick={() => duplicate(t)}>
                  {TEMPLATE_TEXTS.duplicate}
                </Button>
                <Button variant="ghost" size="sm" onClick={() => setEditing(t)}>
                  {COMMON_TEXTS.edit}
                </Button>
                <Button variant="ghost" size="sm" onClick={() => setRemoving(t)}>
                  {COMMON_TEXTS.remove}
                </Button>
              </div>
            </li>
          ))}
        </ul>
      )}
      <ItemDialogs
        editing={editing}
        onCloseForm={() => setEditing(null)}
        formClassName="max-h-[90vh] max-w-2xl overflow-y-auto"
        renderForm={(initial) => (
          <TemplateForm initial={initial} onClose={() => setEditing(null)} onSubmit={submit} />
        )}
        removing={removing}
        onCloseRemove={() => setRemoving(null)}
        removeTitle={TEMPLATE_TEXTS.removeTitle}
        removeText={TEMPLATE_TEXTS.removeText}
        removedText={TEMPLATE_TEXTS.removedText}
        remove={remove}
      />
    </LibraryPageFrame>
  );
}
