import { Fragment, type ReactNode } from "react";
import { Button, ConfirmDialog, Dialog, DialogContent, Icon, toast } from "../../shared/ui";
import { COMMON_TEXTS, failureText } from "./texts";

export interface LibraryPageFrameProps {
  title: string;
  subtitle: string;
  loading: boolean;
  error: string | null;
  onNew: () => void;
  onRetry: () => void;
  children: ReactNode;
}

/** The header and the loading and failure states both library pages share. */
export function LibraryPageFrame({
  title,
  subtitle,
  loading,
  error,
  onNew,
  onRetry,
  children,
}: LibraryPageFrameProps) {
  return (
    <div className="flex h-full flex-col gap-4 overflow-y-auto p-phi-4">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-lg font-semibold">{title}</h1>
          <p className="text-sm text-muted-foreground">{subtitle}</p>
        </div>
        <Button onClick={onNew}>
          <Icon icon="fa-solid fa-plus" className="mr-2" />
          {COMMON_TEXTS.newItem}
        </Button>
      </div>
      {loading ? (
        <p role="status" className="text-sm text-muted-foreground">
          {COMMON_TEXTS.loading}
        </p>
      ) : error ? (
        <div role="alert" className="flex flex-col items-start gap-2">
          <p>{error}</p>
          <Button variant="outline" onClick={onRetry}>
            {COMMON_TEXTS.retry}
          </Button>
        </div>
      ) : (
        children
      )}
    </div>
  );
}

/** Runs a page action and says how it went; false when it failed. */
export async function runWithToast(
  work: () => Promise<unknown>,
  success: { title: string; description: string },
  fallback: string,
): Promise<boolean> {
  try {
    await work();
    toast(success);
    return true;
  } catch (failure) {
    toast({
      title: COMMON_TEXTS.errorTitle,
      description: failureText(failure, fallback),
      variant: "destructive",
    });
    return false;
  }
}

export interface ItemDialogsProps<T extends { id: string; name: string }> {
  editing: T | "new" | null;
  onCloseForm: () => void;
  formClassName: string;
  renderForm: (initial: T | undefined) => ReactNode;
  removing: T | null;
  onCloseRemove: () => void;
  removeTitle: string;
  removeText: (name: string) => string;
  removedText: string;
  remove: (id: string) => Promise<void>;
}

/** The form of a new or edited item, and the question before a removal. */
export function ItemDialogs<T extends { id: string; name: string }>(props: ItemDialogsProps<T>) {
  const { editing, removing } = props;
  return (
    <>
      <Dialog open={editing !== null} onOpenChange={(open) => !open && props.onCloseForm()}>
        <DialogContent className={props.formClassName}>
          {editing !== null ? (
            <Fragment key={editing === "new" ? "new" : editing.id}>
              {props.renderForm(editing === "new" ? undefined : editing)}
            </Fragment>
          ) : null}
        </DialogContent>
      </Dialog>
      <ConfirmDialog
        open={removing !== null}
        onOpenChange={(open) => !open && props.onCloseRemove()}
        title={props.removeTitle}
        description={removing ? props.removeText(removing.name) : undefined}
        confirmLabel={COMMON_TEXTS.remove}
        destructive
        onConfirm={() => {
          if (!removing) return;
          void runWithToast(
            () => props.remove(removing.id),
            { title: COMMON_TEXTS.removedTitle, description: props.removedText },
            COMMON_TEXTS.removeFailed,
          );
        }}
      />
    </>
  );
}
