// Templates and text shortcuts, and their service forms.

export const TEMPLATE_DOCUMENT_TYPES = [
  { value: "medical_observation", label: "Observation médicale" },
  { value: "letter", label: "Courrier" },
  { value: "certificate", label: "Certificat" },
  { value: "patient_advice", label: "Conseils au patient" },
] as const;

export type TemplateDocumentType = (typeof TEMPLATE_DOCUMENT_TYPES)[number]["value"];

export const DEFAULT_TEMPLATE_TYPE: TemplateDocumentType = TEMPLATE_DOCUMENT_TYPES[0].value;

/** A type the application does not know is shown as it is. */
export function templateTypeLabel(type: string): string {
  return TEMPLATE_DOCUMENT_TYPES.find((t) => t.value === type)?.label ?? type;
}

export interface Template {
  id: string;
  name: string;
  description: string | null;
  content: string;
  documentType: TemplateDocumentType;
  isDefault: boolean;
  aiInstructions: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface TextShortcut {
  id: string;
  name: string;
  aliases: string[];
  content: string;
  createdAt: string;
  updatedAt: string;
}

export interface TemplateWire {
  id: string;
  name: string;
  description?: string | null;
  content?: string;
  document_type: TemplateDocumentType;
  is_default?: boolean;
  ai_instructions?: string | null;
  created_at: string;
  updated_at: string;
}

export interface TextShortcutWire {
  id: string;
  name: string;
  aliases?: string[];
  content?: string;
  created_at: string;
  updated_at: string;
}

export interface TemplateInput {
  name: string;
  description?: string | null;
  content: string;
  documentType: TemplateDocumentType;
  aiInstructions?: string | null;
}

/** The document type is not among the fields: it never changes. */
export interface TemplatePatch {
  name?: string;
  description?: string | null;
  content?: string;
  aiInstructions?: string | null;
}

export interface TextShortcutInput {
  name: string;
  aliases?: string[];
  content: string;
}

export type TextShortcutPatch = Partial<TextShortcutInput>;

export function templateFromWire(w: TemplateWire): Template {
  return {
    id: w.id,
    name: w.name,
    description: w.description ?? null,
    content: w.content ?? "",
    documentType: w.document_type,
    isDefault: w.is_default ?? false,
    aiInstructions: w.ai_instructions ?? null,
    createdAt: w.created_at,
    updatedAt: w.updated_at,
  };
}

export function shortcutFromWire(w: TextShortcutWire): TextShortcut {
  return {
    id: w.id,
    name: w.name,
    aliases: w.aliases ?? [],
    content: w.content ?? "",
    createdAt: w.created_at,
    updatedAt: w.updated_at,
  };
}

export const LOCAL_ID_PREFIX = "local-";

export function newLocalId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") {
    return LOCAL_ID_PREFIX + crypto.randomUUID();
  }
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 16).toString(16));
  return `${LOCAL_ID_PREFIX}${Date.now().toString(16)}-${random.join("")}`;
}
