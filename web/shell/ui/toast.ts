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

export const useToastStore = create<ToastState>()((set) => ({
  toasts: [],
  addToast: (toast) =>
    set((state) => ({ toasts: [...state.toasts, { ...toast, id: crypto.randomUUID() }] })),
  removeToast: (id) => set((state) => ({ toasts: state.toasts.filter((t) => t.id !== id) })),
}));

/** The queue by its own name; `useToastStore` is the same object, named as a hook. */
export const ToastStore = useToastStore;

/** The one way to tell the user something; callable from anywhere, also outside components. */
export function toast(notice: Toast): void {
  useToastStore.getState().addToast(notice);
}
