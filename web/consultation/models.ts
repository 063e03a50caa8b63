import { AMBIENT_TEXTS } from "./texts";

/** A template of the library as the consultation reads it. */
export interface AmbientTemplate {
  id: string;
  name: string;
  /** The body, HTML or text. */
  content: string;
  description?: string | null;
  aiInstructions?: string | null;
  isDefault?: boolean;
}

/** The template an observation follows. */
export interface AmbientModel {
  id: string | null;
  name: string;
  content: string;
  context: string;
  aiInstructions: string | null;
}

export interface AmbientModelOptions {
  autoLabel: string;
  templates: AmbientTemplate[];
  defaultId: string | null;
}

/** A text shortcut handed to the observation client. */
export interface TextShortcutPair {
  trigger: string;
  expansion: string;
}

export const EMPTY_AMBIENT_MODEL: AmbientModel = {
  id: null,
  name: "",
  content: "",
  context: "",
  aiInstructions: null,
};

const toModel = (t: AmbientTemplate): AmbientModel => ({
  id: t.id,
  name: t.name,
  content: t.content,
  context: t.description ?? "",
  aiInstructions: t.aiInstructions ?? null,
});

/** The selected template, else the default one, else the first; none gives the empty model. */
export function pickAmbientModel(
  selectedId: string | null | undefined,
  templates: readonly AmbientTemplate[],
): AmbientModel {
  const chosen =
    (selectedId ? templates.find((t) => t.id === selectedId) : undefined) ??
    templates.find((t) => t.isDefault) ??
    templates[0];
  return chosen ? toModel(chosen) : EMPTY_AMBIENT_MODEL;
}

export function ambientModelOptions(templates: readonly AmbientTemplate[]): AmbientModelOptions {
  const fallback = templates.find((t) => t.isDefault) ?? null;
  return {
    autoLabel: fallback ? `${AMBIENT_TEXTS.autoLabel} · ${fallback.name}` : AMBIENT_TEXTS.autoLabel,
    templates: [...templates],
    defaultId: fallback?.id ?? null,
  };
}
