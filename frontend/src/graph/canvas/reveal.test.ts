import { describe, expect, it } from 'vitest'
import { ADD_BUTTON_REACH, revealViewport, unionOf, withAddButton } from './reveal'

// A 560 × 400 canvas (the node view beside the sidebar in an 800 × 600 window).
const PANE = { width: 560, height: 400 }
const AT_REST = { x: 0, y: 0, zoom: 1 }

describe('bringing nodes into view', () => {
  it.each([
    // The start node and one action of a new node view: the action's add button stands at
    // x 656, past the canvas; both fit once zoomed out a little, left edge kept.
    [
      'a graph wider than the canvas',
      { x: 40, y: 120, width: 616, height: 56 },
      AT_REST,
      { x: 16 - 40 * (528 / 616), y: 0, zoom: 528 / 616 },
    ],
    [
      'a node past the right edge, panned left',
      { x: 720, y: 120, width: 188, height: 112 },
      AT_REST,
      { x: 560 - 16 - 908, y: 0, zoom: 1 },
    ],
    [
      'a node above the top edge, panned down',
      { x: 100, y: -50, width: 200, height: 56 },
      AT_REST,
      { x: 0, y: 66, zoom: 1 },
    ],
    [
      'a node too large at any zoom, held at the least zoom',
      { x: 0, y: 0, width: 10000, height: 56 },
      AT_REST,
      { x: 16, y: 16, zoom: 0.3 },
    ],
  ])('%s', (_name, box, viewport, expected) => {
    const next = revealViewport(box, viewport, PANE, 0.3)
    expect(next?.zoom).toBeCloseTo(expected.zoom)
    expect(next?.x).toBeCloseTo(expected.x)
    expect(next?.y).toBeCloseTo(expected.y)
  })

  it('leaves the view alone when the node is already in it, zoomed in or not', () => {
    expect(revealViewport({ x: 40, y: 120, width: 276, height: 56 }, AT_REST, PANE, 0.3)).toBeNull()
    expect(revealViewport({ x: 40, y: 40, width: 100, height: 56 }, { x: 0, y: 0, zoom: 2 }, PANE, 0.3)).toBeNull()
  })

  it('never zooms in, and waits for a canvas that has a size', () => {
    expect(revealViewport({ x: 600, y: 0, width: 10, height: 10 }, { x: 0, y: 0, zoom: 0.5 }, PANE, 0.3)?.zoom).toBe(
      0.5,
    )
    expect(revealViewport({ x: 600, y: 0, width: 10, height: 10 }, AT_REST, { width: 0, height: 0 }, 0.3)).toBeNull()
  })

  it('counts the add button on the side it stands, and joins boxes', () => {
    const box = { x: 10, y: 20, width: 200, height: 56 }
    expect(withAddButton(box, 'horizontal')).toEqual({ ...box, width: 200 + ADD_BUTTON_REACH })
    expect(withAddButton(box, 'vertical')).toEqual({ ...box, height: 56 + ADD_BUTTON_REACH })
    expect(unionOf([box, { x: -5, y: 100, width: 10, height: 10 }])).toEqual({ x: -5, y: 20, width: 215, height: 90 })
    expect(unionOf([])).toBeNull()
  })
})
