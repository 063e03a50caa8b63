import { useId, useState } from "react";
import {
  Button,
  cn,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  Label,
  Textarea,
} from "../../shared/ui";
import { parseAliases, triggerError } from "./aliases";
import type { TextShortcut, TextShortcutInput } from "./records";
import { COMMON_TEXTS, SHORTCUT_TEXTS, SHORTCUT_TRIGGER_LIMIT } from "./texts";

export interface TextShortcutFormProps {
  initial?: TextShortcut;
  /** The other shortcuts' triggers, lower-cased and trimmed. */
  existingNames: ReadonlySet<string>;
  onClose: () => void;
  onSubmit: (input: TextShortcutInput) => Promise<unknown> | void;
}

const OUTLINED = "border-destructive focus-visible:ring-destructive";

export function TextShortcutForm({
  initial,
  existingNames,
  onClose,
  onSubmit,
}: TextShortcutFormProps) {
  const ids = useId();
  const [name, setName] = useState(initial?.name ?? "");
  const [aliases, setAliases] = useState(initial?.aliases.join(", ") ?? "");
  const [content, setContent] = useState(initial?.content ?? "");
  const [tried, setTried] = useState(false);
  const [busy, setBusy] = useState(false);

  const nameProblem = triggerError(name, existingNames);
  const nameError =
    nameProblem === "required"
      ? SHORTCUT_TEXTS.triggerRequired
      : nameProblem === "exists"
        ? SHORTCUT_TEXTS.triggerExists
        : null;
  const contentError = content.trim() ? null : SHORTCUT_TEXTS.contentRequired;

  const submit = async () => {
    setTried(true);
    if (nameError || contentError || busy) return;
    setBusy(true);
    try {
      await onSubmit({ name: name.trim(), aliases: parseAliases(aliases), content });
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      noValidate
      className="flex flex-col gap-4"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <DialogHeader>
        <DialogTitle>{initial ? SHORTCUT_TEXTS.formEdit : SHORTCUT_TEXTS.formNew}</DialogTitle>
        <DialogDescription className="sr-only">{SHORTCUT_TEXTS.subtitle}</DialogDescription>
      </DialogHeader>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${ids}-trigger`}>{SHORTCUT_TEXTS.trigger}</Label>
        <Input
          id={`${ids}-trigger`}
          value={name}
          maxLength={SHORTCUT_TRIGGER_LIMIT}
          placeholder={SHORTCUT_TEXTS.triggerPlaceholder}
          aria-invalid={tried && !!nameError}
          className={cn(tried && nameError && OUTLINED)}
          onChange={(event) => setName(event.target.value)}
        />
        {tried && nameError ? (
          <p role="alert" className="text-xs text-destructive">
            {nameError}
          </p>
        ) : null}
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${ids}-aliases`}>{SHORTCUT_TEXTS.aliases}</Label>
        <Input
          id={`${ids}-aliases`}
          value={aliases}
          placeholder={SHORTCUT_TEXTS.aliasesPlaceholder}
          onChange={(event) => setAliases(event.target.value)}
        />
        <p className="text-xs text-muted-foreground">{SHORTCUT_TEXTS.aliasesHelp}</p>
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${ids}-content`}>{SHORTCUT_TEXTS.content}</Label>
        <Textarea
          id={`${ids}-content`}
          rows={8}
          value={content}
          placeholder={SHORTCUT_TEXTS.contentPlaceholder}
          aria-invalid={tried && !!contentError}
          className={cn(tried && contentError && OUTLINED)}
          onChange={(event) => setContent(event.target.value)}
        />
        {tried && contentError ? (
          <p role="alert" className="text-xs text-destructive">
            {contentError}
          </p>
        ) : null}
      </div>
      <DialogFooter>
        <Button type="button" variant="outline" onClick={onClose}>
          {COMMON_TEXTS.cancel}
        </Button>
        <Button type="submit" disabled={busy}>
          {COMMON_TEXTS.save}
        </Button>
      </DialogFooter>
    </form>
  );
}
