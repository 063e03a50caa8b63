import { Button, Icon } from "../../shared/ui";
import { PAGE_TEXTS } from "./texts";

export interface AnonymousDocumentAlertProps {
  variant: "banner" | "toast";
  onConnect: () => void;
  onDismiss: () => void;
}

/** Tells a user without an account that the document stays on this device. */
export function AnonymousDocumentAlert({
  variant,
  onConnect,
  onDismiss,
}: AnonymousDocumentAlertProps) {
  if (variant === "banner")
    return (
      <div role="status" className="border-b border-border bg-secondary px-phi-4 py-phi-3 text-sm">
        <p className="font-medium">{PAGE_TEXTS.anonymousBannerTitle}</p>
        <p className="text-muted-foreground">{PAGE_TEXTS.anonymousBannerText}</p>
        <div className="mt-phi-2 flex gap-phi-2">
          <Button size="sm" onClick={onConnect}>
            {PAGE_TEXTS.anonymousBannerConnect}
          </Button>
          <Button size="sm" variant="ghost" onClick={onDismiss}>
            {PAGE_TEXTS.later}
          </Button>
        </div>
      </div>
    );
  return (
    <div
      role="status"
      // In the column's flow, above the editor: floating over it, it covered the toolbar and the
      // title field of a new document. The actions go under the sentence in a narrow column.
      className="mx-phi-3 mt-phi-2 flex shrink-0 flex-wrap items-center gap-x-phi-2 gap-y-1 rounded-phi-md border border-border bg-card px-phi-3 py-phi-2 text-sm shadow-sm"
    >
      <p className="min-w-48 flex-1">{PAGE_TEXTS.anonymousToast}</p>
      <div className="flex items-center gap-phi-2">
        <Button size="sm" variant="outline" onClick={onConnect}>
          {PAGE_TEXTS.anonymousConnect}
        </Button>
        <button
          type="button"
          aria-label={PAGE_TEXTS.anonymousClose}
          onClick={onDismiss}
          className="inline-flex h-8 w-8 items-center justify-center rounded-phi-md hover:bg-secondary"
        >
          <Icon icon="fa-solid fa-xmark" />
        </button>
      </div>
    </div>
  );
}
