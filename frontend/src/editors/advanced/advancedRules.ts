// The advanced click's parameters: what opening writes, the clean-ups each
// change brings, its description and its confidence field.
import type { Parameters } from '../sections/editorContract'

const RENAMED: Record<string, string> = {
  image_selection_type: 'imageSelectionType',
  match_method: 'matchMethod',
  confidence_threshold: 'confidenceThreshold',
  captured_image: 'capturedImage',
  selected_image: 'selectedImage',
  search_area: 'searchArea',
  capture_type: 'captureType',
}

export function advancedOpening(parameters: Parameters): Parameters | null {
  if (parameters.advanced_type !== undefined) return null
  return {
    ...parameters,
    advanced_type: 'image',
    x: parameters.x ?? 0,
    y: parameters.y ?? 0,
    imageSelectionType: 'capture',
    recognitionMode: 'manual',
    matchMethod: 'exact',
    confidenceThreshold: 0.75,
  }
}

export function applyAdvancedChange(parameters: Parameters, key: string, value: unknown): Parameters {
  let next: Parameters = { ...parameters, [key]: value }
  for (const [old, renamed] of Object.entries(RENAMED)) {
    if (old in next) {
      // The old key's value moves over, except onto the key the user just set.
      if (renamed !== key) next[renamed] = next[old]
      delete next[old]
    }
  }
  const changed = RENAMED[key] ?? key
  if (changed === 'advanced_type' && (value === 'image' || value === 'text')) {
    next = {
      ...next,
      x: next.x ?? 0,
      y: next.y ?? 0,
      imageSelectionType: undefined,
      selectedImage: undefined,
      capturedImage: undefined,
      matchMethod: undefined,
      confidenceThreshold: undefined,
      recognitionMode: undefined,
    }
  } else if (changed === 'imageSelectionType') {
    if (value === 'file') next.capturedImage = undefined
    if (value === 'screen') next.selectedImage = undefined
  } else if (changed === 'selectedImage' && value) {
    next = { ...next, capturedImage: undefined, imageSelectionType: 'file' }
  } else if (changed === 'capturedImage' && value) {
    next = { ...next, selectedImage: undefined, imageSelectionType: 'screen' }
  } else if (changed === 'recognitionMode') {
    if (value === 'manual') {
      if (next.matchMethod === undefined) next.matchMethod = 'exact'
      if (next.confidenceThreshold === undefined) next.confidenceThreshold = 0.75
    } else if (value === 'auto') {
      next = { ...next, matchMethod: undefined, confidenceThreshold: undefined }
    }
  }
  return next
}

export function applyAdvancedChanges(parameters: Parameters, changes: Parameters): Parameters {
  return Object.entries(changes).reduce((acc, [key, value]) => applyAdvancedChange(acc, key, value), parameters)
}

export function advancedDescription(parameters: Parameters, t: (key: string) => string): string {
  if (parameters.advanced_type === 'image') return t('editors.mouseAdvanced.imageRecognition')
  if (parameters.advanced_type === 'text') return t('editors.mouseAdvanced.textRecognition')
  return t('editors.mouseAdvanced.defaultDescription')
}

/** The confidence as the field shows it: a whole percentage. */
export function confidencePercent(stored: unknown): number {
  if (typeof stored !== 'number' || !Number.isFinite(stored)) return 75
  return Math.round(stored <= 1 ? stored * 100 : stored)
}

export const CONFIDENCE_MIN = 1
export const CONFIDENCE_MAX = 99

/**
 * A typed percentage as stored: a fraction of at most 0.99, so that a match
 * can still reach it (a typed 150 would otherwise ask for more than certainty).
 */
export function storedConfidence(percent: number): number {
  const bounded = Math.min(CONFIDENCE_MAX, Math.max(CONFIDENCE_MIN, Math.round(percent)))
  return bounded / 100
}

export function confidenceLevelKey(percent: number): string {
  if (percent >= 80) return 'editors.mouseAdvanced.confidenceLevel.veryPrecise'
  if (percent >= 60) return 'editors.mouseAdvanced.confidenceLevel.balanced'
  if (percent >= 40) return 'editors.mouseAdvanced.confidenceLevel.permissive'
  return 'editors.mouseAdvanced.confidenceLevel.veryPermissive'
}
