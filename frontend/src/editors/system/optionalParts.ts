// The key capture dialog and the image capture tools belong to the input
// editors; where a build does not have one yet, the editors that reuse it hide
// the control that opens it instead of failing to build.
import { defineAsyncComponent, type Component } from 'vue'

function optional(found: Record<string, () => Promise<unknown>>): Component | null {
  const load = Object.values(found)[0] as (() => Promise<Component>) | undefined
  return load ? defineAsyncComponent(load) : null
}

export const KeyCaptureModal = optional(import.meta.glob('../keyboard/KeyCaptureModal.vue'))
export const ImageSelector = optional(import.meta.glob('../advanced/ImageSelector.vue'))
export const ImageCaptureButton = optional(import.meta.glob('../advanced/ImageCaptureButton.vue'))
export const ImageCaptureModal = optional(import.meta.glob('../advanced/ImageCaptureModal.vue'))
export const OcrCaptureModal = optional(import.meta.glob('../advanced/OcrCaptureModal.vue'))

/** Loads every optional part this build has, so that they render at once (for tests). */
export async function loadOptionalParts(): Promise<void> {
  const all = import.meta.glob(['../keyboard/KeyCaptureModal.vue', '../advanced/Image*.vue', '../advanced/OcrCaptureModal.vue'])
  await Promise.all(Object.values(all).map((load) => load()))
}
