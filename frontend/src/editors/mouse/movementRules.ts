// The movement editor's parameters: opening, the behaviour's duration and the description.
import { completeMissing, type Parameters } from '../sections/editorContract'
import { keepOffsetsOrdered } from '../sections/positionRules'

export function movementOpening(parameters: Parameters): Parameters | null {
  if (parameters.movementType !== undefined && parameters.behavior !== undefined) return null
  return completeMissing(parameters, { movementType: 'absolute', behavior: 'instant', x: 0, y: 0 })
}

export function applyMovementChange(parameters: Parameters, key: string, value: unknown): Parameters {
  let next: Parameters = { ...parameters, [key]: value }
  if (key === 'movementType') next = { ...next, x: 0, y: 0 }
  if (key === 'behavior') {
    if (value === 'instant') next.duration = undefined
    else if (next.duration === undefined) next.duration = 100
  }
  return keepOffsetsOrdered(next, key)
}

export function applyMovementChanges(parameters: Parameters, changes: Parameters): Parameters {
  return Object.entries(changes).reduce((acc, [key, value]) => applyMovementChange(acc, key, value), parameters)
}

export function movementDescription(parameters: Parameters, t: (key: string) => string): string {
  if (parameters.movementType === 'absolute') return t('editors.mouseMovement.absolutePosition')
  if (parameters.movementType === 'relative') return t('editors.mouseMovement.relativePosition')
  return t('editors.mouseMovement.defaultDescription')
}
