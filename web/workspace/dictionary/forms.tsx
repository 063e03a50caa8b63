import { useEffect, useRef, useState, type ChangeEvent, type FormEvent } from "react";
import { Button, cn, Icon, Input } from "../../shared/ui";
import { DICTIONARY_TEXTS } from "./texts";

/** What a form's handler answers: false keeps what was typed (the submission failed). */
type SubmitResult = boolean | void | Promise<boolean | void>;

export interface CorrectionFormProps {
  initial?: { wrongForm: string; correctForm: string };
  onSubmit: (value: { wrongForm: string; correctForm: string }) => SubmitResult;
  onCancel?: () => void;
}

export interface VocabularyFormProps {
  initial?: { term: string };
  onSubmit: (value: { term: string }) => SubmitResult;
  onCancel?: () => void;
}

const outlined = (bad: boolean) => cn(bad && "border-destructive ring-1 ring-destructive");

function FormButtons({
  editing,
  disabled,
  onCancel,
}: {
  editing: boolean;
  disabled: boolean;
  onCancel?: () => void;
}) {
  return editing ? (
    <>
      <Button type="submit" size="sm" disabled={disabled}>
        {DICTIONARY_TEXTS.save}
      </Button>
      {onCancel ? (
        <Button type="button" size="sm" variant="outline" onClick={onCancel}>
          {DICTIONARY_TEXTS.cancel}
        </Button>
      ) : null}
    </>
  ) : (
    <Button type="submit" size="icon" aria-label={DICTIONARY_TEXTS.add} disabled={disabled}>
      <Icon icon="fa-solid fa-plus" />
    </Button>
  );
}

/** Fields checked once a submission was tried; the add form empties after a success. */
function useTriedForm<T extends Record<string, string>>(
  initial: T,
  onSubmit: (value: T) => SubmitResult,
  editing: boolean,
) {
  const [values, setValues] = useState<T>(initial);
  const [tried, setTried] = useState(false);
  const blank = Object.fromEntries(
    Object.entries(values).map(([key, value]) => [key, value.trim() === ""]),
  ) as Record<keyof T, boolean>;
  const invalid = Object.values(blank).some(Boolean);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setTried(true);
    if (invalid) return;
    const trimmed = Object.fromEntries(
      Object.entries(values).map(([key, value]) => [key, value.trim()]),
    ) as T;
    void Promise.resolve(onSubmit(trimmed)).then((result) => {
      if (result === false || editing) return;
      setValues(Object.fromEntries(Object.keys(values).map((key) => [key, ""])) as T);
      setTried(false);
    });
  };
  const set = (key: keyof T, value: string) => setValues((v) => ({ ...v, [key]: value }));
  /** The props of one field's input. */
  const field = (key: keyof T, label: string, placeholder = label) => {
    const bad = tried && blank[key];
    return {
      "aria-label": label,
      placeholder,
      value: values[key],
      "aria-invalid": bad || undefined,
      className: cn("min-w-40 flex-1", outlined(bad)),
      onChange: (event: ChangeEvent<HTMLInputElement>) => set(key, event.target.value),
    };
  };
  return {
    field,
    submit,
    disabled: tried && invalid,
  };
}

export function CorrectionForm({ initial, onSubmit, onCancel }: CorrectionFormProps) {
  const form = useTriedForm(
    { wrongForm: initial?.wrongForm ?? "", correctForm: initial?.correctForm ?? "" },
    onSubmit,
    initial !== undefined,
  );
  const texts = DICTIONARY_TEXTS.corrections;
  return (
    <form onSubmit={form.submit} noValidate className="flex flex-wrap items-center gap-phi-2">
      <Input {...form.field("wrongForm", texts.wrongForm)} />
      <Icon icon="fa-solid fa-arrow-right" className="text-muted-foreground" />
      <Input {...form.field("correctForm", texts.correctForm)} />
      <FormButtons editing={initial !== undefined} disabled={form.disabled} onCancel={onCancel} />
    </form>
  );
}

export function VocabularyForm({ initial, onSubmit, onCancel }: VocabularyFormProps) {
  const editing = initial !== undefined;
  const form = useTriedForm({ term: initial?.term ?? "" }, onSubmit, editing);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (editing) input.current?.focus();
  }, [editing]);
  const texts = DICTIONARY_TEXTS.vocabulary;
  return (
    <form onSubmit={form.submit} noValidate className="flex flex-wrap items-center gap-phi-2">
      <Input ref={input} {...form.field("term", texts.label, texts.placeholder)} />
      <FormButtons editing={editing} disabled={form.disabled} onCancel={onCancel} />
    </form>
  );
}
