import { describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { i18n } from '@/i18n'
import { createClickGuard, createRunTracker, runFailureText, toRunAction } from './runState'

i18n.global.locale.value = 'fr'

describe('following the run events', () => {
  it('marks a macro running from started until its own execution ends', () => {
    const tracker = createRunTracker(() => 'm1')
    tracker.macroStarted({ executionId: 'e1', macroId: 'm1' })
    expect(tracker.isRunning('m1')).toBe(true)
    // An end of another execution of the same macro leaves this run standing.
    tracker.macroEnded({ executionId: 'old', macroId: 'm1' })
    expect(tracker.isRunning('m1')).toBe(true)
    tracker.macroEnded({ executionId: 'e1', macroId: 'm1' })
    expect(tracker.isRunning('m1')).toBe(false)
  })

  it('takes running actions once, drops them after the next render, and clears them when the active macro ends', async () => {
    const tracker = createRunTracker(() => 'm1')
    tracker.actionStarted('a')
    tracker.actionStarted('a')
    tracker.actionStarted('b')
    expect(tracker.state.executingActionIds).toEqual(['a', 'b'])
    const ended = tracker.actionEnded('a')
    expect(tracker.state.executingActionIds).toEqual(['a', 'b'])
    await ended
    expect(tracker.state.executingActionIds).toEqual(['b'])
    tracker.macroEnded({ executionId: 'x', macroId: 'other' })
    expect(tracker.state.executingActionIds).toEqual(['b'])
    tracker.macroEnded({ executionId: 'x', macroId: 'm1' })
    expect(tracker.state.executingActionIds).toEqual([])
    await nextTick()
  })

  it('counts runs started elsewhere, read when the view mounts', () => {
    const tracker = createRunTracker(() => null)
    tracker.seed([{ executionId: 'e9', macroId: 'm9' }])
    expect(tracker.state.running).toEqual({ m9: 'e9' })
  })
})

describe('the run button guard', () => {
  it('ignores a click within a second of the last accepted one', () => {
    let now = 10_000
    const accept = createClickGuard(() => now)
    expect(accept()).toBe(true)
    now += 300
    expect(accept()).toBe(false)
    now += 900 // 1200 ms after the first
    expect(accept()).toBe(true)
    now += 999
    expect(accept()).toBe(false)
  })
})

describe('the failure toast of a run', () => {
  it.each<[string, unknown, string]>([
    // A command error object carries the real reason in its message.
    [
      'command error',
      { category: 'system_error', message: 'xdotool exited with status 1' },
      'xdotool exited with status 1',
    ],
    ['exception', new Error('Display :0 is gone'), 'Display :0 is gone'],
    ['bare text', 'Display :0 is gone', 'Display :0 is gone'],
    ['application error', { System: { InputInit: { details: 'no X display' } } }, 'no X display'],
    ['not enabled', { category: 'unknown', message: 'Macro is not enabled' }, "La macro n'est pas activée"],
    ['not found', 'Macro 42 not found', 'Macro introuvable'],
    ['no actions', 'macro has no actions', "La macro n'a aucune action"],
    ['object without a message', { code: 3 }, "Échec de l'exécution de la macro"],
    ['nothing', undefined, "Échec de l'exécution de la macro"],
  ])('%s', (_, error, expected) => {
    expect(runFailureText(error)).toBe(expected)
  })

  it('hands on a text a shared rule knows, for the error toast to word', () => {
    const text = 'Recursive macro call blocked: m1'
    expect(runFailureText({ category: 'invalid_parameters', message: text })).toBe(text)
  })
})

describe('the action as the run command takes it', () => {
  it('sends snake_case types, a repeat of at least one and the enabled flag', () => {
    expect(toRunAction({ id: 'a', type: 'left-click', parameters: { x: 1 }, repeat: 0, isEnabled: false })).toEqual({
      id: 'a',
      action_type: 'left_click',
      parameters: { x: 1 },
      repeat_count: 1,
      isEnabled: false,
    })
    expect(toRunAction({ id: 'b', type: 'delay', parameters: { duration: 5 }, repeat: 4 })).toEqual({
      id: 'b',
      action_type: 'delay',
      parameters: { duration: 5 },
      repeat_count: 4,
      isEnabled: true,
    })
    expect(toRunAction({ id: 'c', type: 'hold-key', parameters: {} }, false)).not.toHaveProperty('isEnabled')
  })
})
