import type { ReactNode } from "react";
import { create } from "zustand";

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface Toast {
  title?: ReactNode;
  description?: ReactNode;
  /** "destructive" for failures; anything else is the ordinary look. */
  variant?: string;
  action?: ToastAction;
}

export interface QueuedToast extends Toast {
  id: string;
}

export interface ToastState {
  toasts: QueuedToast[];
  addToast: (toast: Toast) => void;
  removeToast: (id: string) => void;
}

let issued = 0;

// randomUUID exists only in secure contexts; the web edition may be served over plain HTTP on a
// local network, where a toast must still show. The id only has to be unique in the page.
function toastId(): string {
  issued += 1;
  return globalThis.crypto?.randomUUID?.() ?? `toast-${Date.now().toString(36)}-${issued}`;
}

export const ToastStore = create<ToastState>()((set) => ({
  toasts: [],
  addToast: (toast) => set((state) => ({ toasts: [...state.toasts, { ...toast, id: toastId() }] })),
  removeToast: (id) => set((state) => ({ toasts: state.toasts.filter((t) => t.id !== id) })),
}));

/** The same store, named as a hook for components. */
export const useToastStore = ToastStore;

/** The one way to tell the user something; callable from anywhere, also outside components. */
export function toast(notice: Toast): void {
  ToastStore.getState().addToast(notice);
}
