import { describe, expect, it } from 'vitest'
import { getDefaultParameters, newDefaultParameters, TYPES_WITH_DEFAULTS } from './defaultParameters'

describe('getDefaultParameters', () => {
  it.each([
    [
      'left-click',
      {
        button: 'left',
        clickType: 'simple',
        clickPhase: 'complete',
        delayType: 'fixed',
        fixedDelay: 100,
        x: 0,
        y: 0,
        modifiers: [],
      },
    ],
    ['right-click', { button: 'right' }],
    ['middle-click', { button: 'middle' }],
    ['move-mouse', { movementType: 'absolute', behavior: 'instant', x: 0, y: 0 }],
    [
      'key-category',
      { inputType: 'key', pressType: 'complete', capturedKey: 'KeyQ:a', delayType: 'fixed', fixedDelay: 100 },
    ],
    [
      'text-category',
      {
        speedType: 'instant',
        speedLevel: 'normal',
        text: 'text',
        clearBefore: false,
        pressEnter: false,
        customDelay: 0,
      },
    ],
    ['commands-category', { category: 'sleep', commandType: 'sleepAction' }],
    ['settings-category', { category: 'sound', mode: 'adjust', adjustValue: 0, fixedValue: 50 }],
    ['window-actions-category', { category: 'size', actionType: 'maximize' }],
    ['system-navigation-category', { navigationType: 'switchWindow', direction: 'next', count: 1 }],
    [
      'notification-category',
      { title: 'Test', messageText: 'test', durationType: 'medium', selectedSound: 'default', soundPath: 'default' },
    ],
    ['notification_category', { title: 'Test', messageText: 'test' }],
    ['play-sound-category', { selectedSound: 'default', soundPath: 'default' }],
    ['play_sound_category', { selectedSound: 'default', soundPath: 'default' }],
    ['text-click', { advancedType: 'text', captureType: 'fullScreen' }],
  ])('%s starts with %o', (type, expected) => {
    expect(getDefaultParameters(type, true)).toMatchObject(expected)
  })

  it('covers the 29 types of the table and nothing else', () => {
    expect([...TYPES_WITH_DEFAULTS].sort()).toEqual(
      [
        'left-click',
        'right-click',
        'middle-click',
        'move-mouse',
        'drag-drop',
        'scroll',
        'conditional-click',
        'background-click',
        'image-click',
        'text-click',
        'key-press',
        'key-category',
        'text-input',
        'text-category',
        'launch-app',
        'run-macro',
        'screen-capture',
        'screenshot-category',
        'system-commands',
        'commands-category',
        'system-settings',
        'settings-category',
        'window-actions-category',
        'system-navigation',
        'system-navigation-category',
        'notification_category',
        'notification-category',
        'play_sound_category',
        'play-sound-category',
      ].sort(),
    )
  })

  it.each(TYPES_WITH_DEFAULTS.map((type) => [type]))('%s starts empty when defaults are off', (type) => {
    expect(getDefaultParameters(type, false)).toEqual({})
  })

  it.each([['delay'], ['if-category'], ['no-such-type']])('%s has no defaults', (type) => {
    expect(getDefaultParameters(type, true)).toEqual({})
  })

  it('hands out one shared object that cannot be changed in place', () => {
    const shared = getDefaultParameters('left-click', true)
    expect(getDefaultParameters('left-click', true)).toBe(shared)
    expect(() => {
      ;(shared as Record<string, unknown>).x = 5
    }).toThrow(TypeError)
    expect(() => (shared.modifiers as string[]).push('ctrl')).toThrow(TypeError)
    const mine = newDefaultParameters('left-click', true)
    ;(mine.modifiers as string[]).push('ctrl')
    mine.x = 5
    expect(shared).toMatchObject({ x: 0, modifiers: [] })
  })
})
