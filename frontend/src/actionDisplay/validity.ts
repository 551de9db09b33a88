import type { DisplayAction } from './types'

type Params = Record<string, unknown>

const blank = (v: unknown) => typeof v !== 'string' || v.trim() === ''
const nonEmptyList = (v: unknown) => Array.isArray(v) && v.length > 0
const isNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v)
const missing = (v: unknown) => v === undefined || v === null || v === ''

function hasKey(p: Params): boolean {
  return ['capturedKey', 'captured_key', 'key', 'keyIdentifier', 'key_identifier'].some((k) => !blank(p[k]))
}

function hasImageData(p: Params): boolean {
  for (const k of ['selectedImage', 'capturedImage']) {
    const image = p[k] as Params | undefined
    if (image && typeof image === 'object' && !blank(image.dataUrl)) return true
  }
  return false
}

const COORDINATE_TYPES = new Set([
  'left-click',
  'right-click',
  'middle-click',
  'double-click',
  'click',
  'drag-drop',
  'move-mouse',
])

/** Whether a row's parameters are not usable yet (the row is drawn in red). */
export function isActionInvalid(action: DisplayAction): boolean {
  const p: Params = action.parameters ?? {}
  switch (action.type) {
    case 'text':
    case 'type-text':
    case 'text-category':
      return blank(p.text)
    case 'key':
    case 'press-key':
    case 'hold-key':
      return !hasKey(p)
    case 'shortcut':
      if (p.inputType === 'combination') {
        return !['capturedCombination', 'captured_combination', 'combination', 'keys', 'key_identifiers'].some((k) =>
          nonEmptyList(p[k]),
        )
      }
      return !hasKey(p)
    case 'conditional-click': {
      const mode = p.advanced_type ?? p.advancedType
      if (mode === 'image') return !hasImageData(p)
      if (mode === 'text') return blank(p.searchText)
      return !isNumber(p.x) || !isNumber(p.y)
    }
    case 'scroll':
    case 'wheel-up':
    case 'wheel-down':
      return missing(p.button)
    case 'commands-category':
    case 'window-actions-category':
      return missing(p.category)
    case 'settings-category':
      return missing(p.category) || missing(p.mode)
    case 'system-navigation-category':
      return missing(p.navigationType) && missing(p.navigation_type)
    case 'launch-app':
    case 'open-app':
      return missing(p.selectionMode) && missing(p.selection_mode)
    case 'run-macro':
      return missing(p.macroId) && missing(p.macro_id)
    default:
      if (COORDINATE_TYPES.has(action.type)) return !isNumber(p.x) || !isNumber(p.y)
      return false
  }
}
