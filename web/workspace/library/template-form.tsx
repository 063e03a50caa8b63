import { useId, useState } from "react";
import type { Editor } from "@tiptap/core";
import {
  Button,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Icon,
  Input,
  Label,
  Textarea,
  toast,
} from "../../shared/ui";
import { copyRichText } from "../editor/copy-rich-text";
import { TemplateEditor } from "../editor/template-editor";
import { htmlBlocksToText, toEditorHtml } from "../text";
import {
  DEFAULT_TEMPLATE_TYPE,
  TEMPLATE_DOCUMENT_TYPES,
  templateTypeLabel,
  type Template,
  type TemplateDocumentType,
  type TemplateInput,
} from "./records";
import { COMMON_TEXTS, failureText, TEMPLATE_LIMITS, TEMPLATE_TEXTS } from "./texts";

export interface TemplateFormProps {
  initial?: Template;
  onClose: () => void;
  onSubmit: (input: TemplateInput) => Promise<unknown> | void;
}

/** Copies a framework as HTML and text, and says how it went. */
export async function copyTemplateContent(html: string, text: string): Promise<void> {
  try {
    await copyRichText({ html, text });
    toast({ title: COMMON_TEXTS.copiedTitle, description: TEMPLATE_TEXTS.copiedText });
  } catch (failure) {
    toast({
      title: COMMON_TEXTS.errorTitle,
      description: failureText(failure, COMMON_TEXTS.copyFailed),
      variant: "destructive",
    });
  }
}

const trimmedOrNull = (text: string) => text.trim() || null;

export function TemplateForm({ initial, onClose, onSubmit }: TemplateFormProps) {
  const ids = useId();
  const [name, setName] = useState(initial?.name ?? "");
  const [documentType, setDocumentType] = useState<TemplateDocumentType>(
    initial?.documentType ?? DEFAULT_TEMPLATE_TYPE,
  );
  const [description, setDescription] = useState(initial?.description ?? "");
  const [initialHtml] = useState(() => toEditorHtml(initial?.content));
  const [content, setContent] = useState(initialHtml);
  const [aiInstructions, setAiInstructions] = useState(initial?.aiInstructions ?? "");
  const [editor, setEditor] = useState<Editor | null>(null);
  const [busy, setBusy] = useState(false);
  const ready = name.trim() !== "" && htmlBlocksToText(content).trim() !== "";
  const knownType = TEMPLATE_DOCUMENT_TYPES.some((t) => t.value === documentType);

  const submit = async () => {
    if (!ready || busy) return;
    setBusy(true);
    try {
      await onSubmit({
        name: name.trim(),
        documentType,
        description: trimmedOrNull(description),
        content,
        aiInstructions: trimmedOrNull(aiInstructions),
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      className="flex flex-col gap-4"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <DialogHeader>
        <DialogTitle>{initial ? TEMPLATE_TEXTS.formEdit : TEMPLATE_TEXTS.formNew}</DialogTitle>
        <DialogDescription className="sr-only">{TEMPLATE_TEXTS.subtitle}</DialogDescription>
      </DialogHeader>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${ids}-name`}>{TEMPLATE_TEXTS.name}</Label>
        <Input
          id={`${ids}-name`}
          value={name}
          maxLength={TEMPLATE_LIMITS.name}
          placeholder={TEMPLATE_TEXTS.namePlaceholder}
          onChange={(event) => setName(event.target.value)}
        />
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${ids}-type`}>{TEMPLATE_TEXTS.type}</Label>
        <select
          id={`${ids}-type`}
          value={documentType}
          disabled={!!initial}
          onChange={(event) => setDocumentType(event.target.value as TemplateDocumentType)}
          className="h-10 rounded-md border border-input bg-card px-3 text-sm disabled:opacity-60"
        >
          {TEMPLATE_DOCUMENT_TYPES.map((t) => (
            <option key={t.value} value={t.value}>
              {t.label}
            </option>
          ))}
          {knownType ? null : (
            <option value={documentType}>{templateTypeLabel(documentType)}</option>
          )}
        </select>
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${ids}-context`}>{TEMPLATE_TEXTS.context}</Label>
        <Textarea
          id={`${ids}-context`}
          rows={2}
          value={description}
          maxLength={TEMPLATE_LIMITS.description}
          placeholder={TEMPLATE_TEXTS.contextPlaceholder}
          onChange={(event) => setDescription(event.target.value)}
        />
        <p className="text-xs text-muted-foreground">{TEMPLATE_TEXTS.contextHelp}</p>
      </div>
      <div className="flex flex-col gap-1.5">
        <div className="flex items-center justify-between">
          <Label>{TEMPLATE_TEXTS.content}</Label>
          <Button
            type="button"
            variant="ghost"
            size="sm"
            title={TEMPLATE_TEXTS.copyContentHint}
            onClick={() =>
              void copyTemplateContent(
                editor?.getHTML() ?? content,
                editor?.getText() ?? htmlBlocksToText(content),
              )
            }
          >
            <Icon icon="fa-regular fa-copy" className="mr-2" />
            {TEMPLATE_TEXTS.copyContent}
          </Button>
        </div>
        <TemplateEditor
          initialHtml={initialHtml}
          onChange={setContent}
          onEditorReady={setEditor}
          placeholder={TEMPLATE_TEXTS.contentPlaceholder}
        />
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${ids}-ai`}>{TEMPLATE_TEXTS.aiInstructions}</Label>
        <Textarea
          id={`${ids}-ai`}
          rows={3}
          value={aiInstructions}
          maxLength={TEMPLATE_LIMITS.aiInstructions}
          placeholder={TEMPLATE_TEXTS.aiInstructionsPlaceholder}
          onChange={(event) => setAiInstructions(event.target.value)}
        />
      </div>
      <DialogFooter>
        <Button type="button" variant="outline" onClick={onClose}>
          {COMMON_TEXTS.cancel}
        </Button>
        <Button type="submit" disabled={!ready || busy}>
          {COMMON_TEXTS.save}
        </Button>
      </DialogFooter>
    </form>
  );
}
