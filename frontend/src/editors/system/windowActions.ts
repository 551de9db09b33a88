// Window actions: the categories, their actions, and what each choice keeps.
import type { Parameters } from './editorAction'

type Translate = (key: string) => string

export const WINDOW_CATEGORIES = {
  size: ['maximize', 'minimize', 'reduce'],
  layers: ['bringToFront', 'sendToBack'],
  positioning: ['move', 'anchor'],
} as const
export type WindowCategory = keyof typeof WINDOW_CATEGORIES

export const ANCHOR_CORNERS = ['topLeft', 'topRight', 'bottomLeft', 'bottomRight'] as const
export const ANCHOR_EDGES = ['top', 'bottom', 'left', 'right'] as const

const ACTION_LABELS = ['maximize', 'minimize', 'restore', 'reduce', 'bringToFront', 'sendToBack', 'move', 'anchor']
const CATEGORY_LABELS: Record<string, string> = {
  size: 'sizeCategory',
  layers: 'layersCategory',
  positioning: 'positioningCategory',
}

export const isWindowCategory = (value: unknown): value is WindowCategory =>
  typeof value === 'string' && Object.hasOwn(WINDOW_CATEGORIES, value)

export function firstActionOf(category: unknown): string {
  return isWindowCategory(category) ? WINDOW_CATEGORIES[category][0] : 'maximize'
}

/** The keys only "move" and "anchor" use; any other choice leaves none of them behind. */
export const POSITION_KEYS_REMOVED = { movementType: undefined, x: undefined, y: undefined, anchorPosition: undefined }

/** What an action brings with it when it is chosen. */
export function actionDefaults(actionType: string): Parameters {
  if (actionType === 'move') return { movementType: 'absolute', x: 0, y: 0 }
  if (actionType === 'anchor') return { anchorPosition: 'topLeft' }
  return {}
}

/** The missing keys a window action needs to show its first steps, or {} when none is missing. */
export function missingWindowKeys(parameters: Parameters): Parameters {
  if (parameters.category !== undefined && parameters.actionType !== undefined) return {}
  const missing: Parameters = {}
  const category = parameters.category ?? 'size'
  if (parameters.category === undefined) missing.category = category
  const actionType = parameters.actionType ?? firstActionOf(category)
  if (parameters.actionType === undefined) missing.actionType = actionType
  for (const [key, value] of Object.entries(actionDefaults(actionType as string))) {
    if (parameters[key] === undefined) missing[key] = value
  }
  return missing
}

export function windowActionDescription(parameters: Parameters, t: Translate): string {
  const { category, actionType } = parameters
  if (typeof actionType === 'string' && ACTION_LABELS.includes(actionType))
    return t(`editors.systemActions.${actionType}`)
  const title = t('editors.systemActions.title')
  if (typeof category === 'string' && CATEGORY_LABELS[category] && (actionType === undefined || actionType === '')) {
    return `${title} - ${t(`editors.systemActions.${CATEGORY_LABELS[category]}`)}`
  }
  return title
}

export const categoryLabelKey = (category: WindowCategory) => `editors.systemActions.${CATEGORY_LABELS[category]}`
