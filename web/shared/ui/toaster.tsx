import { Toast as ToastPrimitive } from "radix-ui";
import { cn } from "./cn";
import { Icon } from "./icon";
import { useToastStore, type QueuedToast } from "./toast";

/** How long a toast with an action stays: long enough to reach for the button. */
export const ACTION_TOAST_DURATION_MS = 30_000;

function ToastItem({ toast, onClose }: { toast: QueuedToast; onClose: () => void }) {
  return (
    <ToastPrimitive.Root
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      duration={toast.action ? ACTION_TOAST_DURATION_MS : undefined}
      className={cn(
        "group pointer-events-auto relative flex w-full items-center justify-between space-x-4 overflow-hidden rounded-md border p-4 shadow-lg transition-all",
        toast.variant === "destructive"
          ? "border-destructive bg-destructive text-destructive-foreground"
          : "border-border bg-card text-card-foreground",
      )}
    >
      <div className="flex flex-col gap-1">
        {toast.title ? (
          <ToastPrimitive.Title className="text-sm font-semibold">
            {toast.title}
          </ToastPrimitive.Title>
        ) : null}
        {toast.description ? (
          <ToastPrimitive.Description className="text-sm opacity-90">
            {toast.description}
          </ToastPrimitive.Description>
        ) : null}
      </div>
      {toast.action ? (
        <ToastPrimitive.Action
          altText={toast.action.label}
          onClick={toast.action.onClick}
          className="shrink-0 rounded-md border border-current px-3 py-1 text-sm font-medium hover:opacity-80"
        >
          {toast.action.label}
        </ToastPrimitive.Action>
      ) : null}
      <ToastPrimitive.Close
        aria-label="Fermer"
        className="rounded-md p-1 opacity-0 transition-opacity hover:opacity-100 group-hover:opacity-100"
      >
        <Icon icon="fa-duotone fa-solid fa-xmark" className="h-4 w-4" />
      </ToastPrimitive.Close>
    </ToastPrimitive.Root>
  );
}

/** Shows the toast queue at the bottom right, newest on top. Mounted once per window. */
export function Toaster() {
  const toasts = useToastStore((s) => s.toasts);
  const removeToast = useToastStore((s) => s.removeToast);
  return (
    <ToastPrimitive.Provider swipeDirection="right">
      {toasts.map((t) => (
        <ToastItem key={t.id} toast={t} onClose={() => removeToast(t.id)} />
      ))}
      {/* The corner clearance: room the page's corner gives up to a window over it. */}
      <ToastPrimitive.Viewport className="fixed bottom-[var(--corner-clear-bottom,0px)] right-[var(--corner-clear-right,0px)] z-[100] flex max-h-screen w-full flex-col-reverse gap-2 p-4 sm:max-w-[420px]" />
    </ToastPrimitive.Provider>
  );
}
