import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { autoUnmount } from '@/testing/autoUnmount'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import type { EditorAction } from '@/macros'
import { mountEditor } from '../sections/editorHarness'
import MouseClickEditor from './MouseClickEditor.vue'
import { applyClickChange } from './clickRules'
import MouseMovementEditor from './MouseMovementEditor.vue'

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installFakeShell()
})
afterEach(() => {
  shell.uninstall()
  document.body.innerHTML = ''
})
// Registered last so that it runs first: editors leave while the shell is still there.
autoUnmount()

function action(type: string, parameters: Record<string, unknown> = {}, description = ''): EditorAction {
  return { id: 'a1', type, parameters, description }
}

const CLICK = { button: 'left', clickType: 'simple', clickPhase: 'complete', positionMode: 'absolute', x: 0, y: 0 }

describe('MouseClickEditor', () => {
  it('completes a new click as a left click whatever its type, keeping the keys present', async () => {
    const empty = await mountEditor(MouseClickEditor, action('right-click'))
    expect(empty.stored()).toEqual(CLICK)
    expect(empty.current().description).toBe('Clic gauche')
    empty.wrapper.unmount()

    const partial = await mountEditor(MouseClickEditor, action('left-click', { button: 'right', x: 40 }))
    expect(partial.stored()).toEqual({ ...CLICK, button: 'right', x: 40 })
    partial.wrapper.unmount()

    const complete = await mountEditor(MouseClickEditor, action('left-click', { ...CLICK, y: 7 }))
    expect(complete.emittedCount()).toBe(0)
  })

  it.each([
    // steps (selectors clicked in order), expected stored subset, description
    [
      'a double right click',
      ['.button-choice [data-value="right"]', '.click-type-choice [data-value="double"]'],
      { button: 'right', clickType: 'double' },
      'Double clic droit',
    ],
    [
      'middle on a double click',
      ['.click-type-choice [data-value="double"]', '.button-choice [data-value="middle"]'],
      { button: 'middle', clickType: 'simple' },
      'Clic milieu',
    ],
    [
      'a press of the left button',
      ['.phase-choice [data-value="down"]'],
      { clickPhase: 'down', clickType: 'simple' },
      'Appui clic gauche',
    ],
    [
      'a release of the right button',
      ['.button-choice [data-value="right"]', '.phase-choice [data-value="up"]'],
      { button: 'right', clickPhase: 'up', clickType: 'simple' },
      'Relâchement clic droit',
    ],
    [
      'a side button',
      ['.click-type-choice [data-value="double"]', '.side-chip'],
      { button: 'previous', clickType: 'simple', clickPhase: 'complete', modifiers: [] },
      'Précédent',
    ],
    ['the next side button', ['.side-chip', '.side-choice [data-value="next"]'], { button: 'next' }, 'Suivant'],
    [
      'special button off again',
      ['.side-chip', '.side-chip'],
      { button: 'left', clickType: 'simple', clickPhase: 'complete' },
      'Clic gauche',
    ],
    [
      'modifiers',
      ['.modifiers-chip', '.modifier-choice [data-value="ctrl"]', '.modifier-choice [data-value="alt"]'],
      { modifiers: ['ctrl', 'alt'] },
      'Clic gauche',
    ],
    [
      'modifiers turned off',
      ['.modifiers-chip', '.modifier-choice [data-value="shift"]', '.modifiers-chip'],
      { modifiers: [] },
      'Clic gauche',
    ],
    [
      'a random press-release delay',
      ['.delay-chip', '.advanced-options [data-value="random"]'],
      { delayType: 'random', minDelay: 10, maxDelay: 100 },
      'Clic gauche',
    ],
    ['relative position', ['[data-value="relative"]'], { positionMode: 'relative' }, 'Clic gauche'],
  ])('%s', async (_name, steps, expected, description) => {
    const editor = await mountEditor(MouseClickEditor, action('left-click', { ...CLICK }))
    for (const step of steps) await editor.click(step)
    expect(editor.stored()).toMatchObject(expected)
    expect(editor.current().description).toBe(description)
  })

  it('a partial phase set on a double click makes it simple again', async () => {
    const editor = await mountEditor(MouseClickEditor, action('left-click', { ...CLICK, clickType: 'double' }))
    expect(document.body.querySelector('.phase-choice')).toBeNull()
    expect(applyClickChange(editor.stored(), 'clickPhase', 'up')).toMatchObject({
      clickPhase: 'up',
      clickType: 'simple',
    })
  })

  it('turning the press-release delay off stores the default delay and drops the bounds', async () => {
    const editor = await mountEditor(
      MouseClickEditor,
      action('left-click', { ...CLICK, delayType: 'random', minDelay: 20, maxDelay: 80 }),
    )
    // A delay other than the default opens with its chip on and its fields shown.
    expect(document.body.querySelectorAll('.advanced-options input')).toHaveLength(2)
    await editor.click('.delay-chip')
    expect(editor.stored()).toEqual({ ...CLICK, delayType: 'fixed', fixedDelay: 100 })
  })

  it('hides the double click for the middle button and for a partial phase, and the options for side buttons', async () => {
    const editor = await mountEditor(MouseClickEditor, action('left-click', { ...CLICK, button: 'middle' }))
    expect(document.body.querySelector('.click-type-choice [data-value="double"]')).toBeNull()
    expect(document.body.querySelector('.phase-choice')).toBeNull()
    await editor.click('.side-chip')
    expect(document.body.querySelector('.delay-chip')).toBeNull()
    expect(document.body.querySelector('.modifiers-chip')).toBeNull()
  })

  it('stores typed positions and keeps the random offset bounds ordered', async () => {
    const editor = await mountEditor(MouseClickEditor, action('left-click', { ...CLICK }))
    await editor.type('.position-x', '640')
    await editor.type('.position-y', '360')
    await editor.click('.offset-chip')
    await editor.type('.offset-x input', '30', 0)
    await editor.type('.offset-y input', '5', 1)
    expect(editor.stored()).toEqual({
      ...CLICK,
      x: 640,
      y: 360,
      enableRandomOffset: true,
      randomOffsetMinX: 30,
      randomOffsetMaxX: 30,
      randomOffsetMaxY: 5,
      randomOffsetMinY: 0,
    })
  })

  it('fills the position from the on-screen picker', async () => {
    shell.handle('capture_point_with_selection', () => ({ x: 1200, y: 34 }))
    const editor = await mountEditor(MouseClickEditor, action('left-click', { ...CLICK }))
    await editor.click('.pick-button')
    expect(editor.stored()).toMatchObject({ x: 1200, y: 34 })
  })

  it.each([
    ['an absolute left click', { ...CLICK }, { x: 77, y: 88 }],
    ['a relative click', { ...CLICK, positionMode: 'relative', x: 1, y: 2 }, { x: 1, y: 2 }],
    ['a side button', { ...CLICK, button: 'next' }, { x: 0, y: 0 }],
  ])('holding F1 over %s reads the pointer only where the position is absolute', async (_name, start, position) => {
    shell.handle('register_native_shortcut', () => ({ success: true }))
    shell.handle('unregister_native_shortcut', () => ({ success: true }))
    shell.handle('get_current_mouse_position', () => ({ x: 77, y: 88 }))
    const editor = await mountEditor(MouseClickEditor, action('left-click', start))
    await flushPromises()
    shell.emit('shortcut-pressed', { shortcut: 'F1' })
    await flushPromises()
    shell.emit('shortcut-released', { shortcut: 'F1' })
    await flushPromises()
    expect({ x: editor.stored().x, y: editor.stored().y }).toEqual(position)
  })

  it('never changes the action it was given', async () => {
    const given = action('left-click', { ...CLICK })
    const frozen = JSON.stringify(given)
    const editor = await mountEditor(MouseClickEditor, given)
    await editor.click('.button-choice [data-value="right"]')
    expect(JSON.stringify(given)).toBe(frozen)
    expect(editor.current()).not.toBe(given)
  })
})

const MOVE = { movementType: 'absolute', behavior: 'instant', x: 0, y: 0 }

describe('MouseMovementEditor', () => {
  it('completes a new move and describes it', async () => {
    const editor = await mountEditor(MouseMovementEditor, action('move-mouse', { x: 12 }))
    expect(editor.stored()).toEqual({ ...MOVE, x: 12 })
    expect(editor.current().description).toBe('Déplacement absolu')
  })

  it.each([
    [
      'smooth adds a duration',
      { ...MOVE },
      ['.behavior-choice [data-value="smooth"]'],
      { ...MOVE, behavior: 'smooth', duration: 100 },
      'Déplacement absolu',
    ],
    [
      'human keeps a duration set',
      { ...MOVE, behavior: 'smooth', duration: 400 },
      ['.behavior-choice [data-value="human"]'],
      { ...MOVE, behavior: 'human', duration: 400 },
      'Déplacement absolu',
    ],
    [
      'instant removes it',
      { ...MOVE, behavior: 'human', duration: 400 },
      ['.behavior-choice [data-value="instant"]'],
      { ...MOVE },
      'Déplacement absolu',
    ],
    [
      'a change of type resets the position',
      { ...MOVE, x: 50, y: 60 },
      ['.movement-type-choice [data-value="relative"]'],
      { ...MOVE, movementType: 'relative' },
      'Déplacement relatif',
    ],
  ])('%s', async (_name, start, steps, expected, description) => {
    const editor = await mountEditor(MouseMovementEditor, action('move-mouse', start))
    for (const step of steps) await editor.click(step)
    expect(editor.stored()).toEqual(expected)
    expect(editor.current().description).toBe(description)
  })

  it('allows negative relative moves without a picker, and typed durations of at least 1', async () => {
    const editor = await mountEditor(
      MouseMovementEditor,
      action('move-mouse', { ...MOVE, movementType: 'relative', behavior: 'smooth', duration: 100 }),
    )
    expect(document.body.querySelector('.pick-button')).toBeNull()
    await editor.type('.position-x', '-25')
    await editor.type('.duration-field input', '0')
    expect(editor.stored()).toEqual({ ...MOVE, movementType: 'relative', behavior: 'smooth', duration: 100, x: -25 })
    await editor.type('.duration-field input', '750')
    expect(editor.stored().duration).toBe(750)
  })
})
