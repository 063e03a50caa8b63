import { Icon } from "../shared/ui";
import type { EditPreviewItem } from "./overlay-types";
import { EDIT_KIND_LABELS, moreEditsText } from "./overlay-texts";

const KIND_ICONS: Record<EditPreviewItem["kind"], string> = {
  replace: "fa-pen-to-square",
  insert: "fa-plus",
  delete: "fa-eraser",
};

function EditParagraph({ item }: { item: EditPreviewItem }) {
  const before = item.context
    ? `${item.contextTruncated ? "…" : ""}${item.context}${item.context.endsWith(" ") ? "" : " "}`
    : "";
  const after = item.contextAfter
    ? `${item.contextAfter.startsWith(" ") ? "" : " "}${item.contextAfter}${item.contextAfterTruncated ? "…" : ""}`
    : "";
  return (
    <p className="whitespace-pre-wrap break-words text-sm leading-relaxed">
      {before && <span className="text-muted-foreground">{before}</span>}
      {item.segments.map((segment, i) =>
        segment.kind === "equal" ? (
          <span key={i} className="text-muted-foreground">
            {segment.text}
          </span>
        ) : segment.kind === "removed" ? (
          <del key={i} className="text-destructive line-through">
            <span aria-hidden="true">−</span>
            {segment.text}
          </del>
        ) : (
          <ins key={i} className="text-primary underline">
            <span aria-hidden="true">+</span>
            {segment.text}
          </ins>
        ),
      )}
      {after && <span className="text-muted-foreground">{after}</span>}
    </p>
  );
}

/** The proposed edits of a voice edit; `total` counts those not detailed too. */
export function OverlayDiffList({ edits, total }: { edits: EditPreviewItem[]; total?: number }) {
  const hidden = (total ?? edits.length) - edits.length;
  return (
    <ol className="flex flex-col gap-3">
      {edits.map((item) => (
        <li key={item.index} className="flex flex-col gap-1">
          <div className="flex items-center gap-2 text-xs font-medium">
            <span className="flex h-5 w-5 items-center justify-center rounded-full bg-primary text-primary-foreground">
              {item.index}
            </span>
            <Icon icon={KIND_ICONS[item.kind]} />
            <span>{EDIT_KIND_LABELS[item.kind]}</span>
          </div>
          <EditParagraph item={item} />
        </li>
      ))}
      {hidden > 0 && <li className="text-xs text-muted-foreground">{moreEditsText(hidden)}</li>}
    </ol>
  );
}
