/** Delivery into the open document: no document page registers an editor yet. */
export interface OpenDocumentHandle {
  documentId: string;
}
export function getOpenDocumentHandle(): OpenDocumentHandle | null {
  return null;
}
export async function deliverToOpenDocument(_text: string): Promise<boolean> {
  return false;
}
