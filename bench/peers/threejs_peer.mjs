// Peer for ovix-cli --batch written the way a three.js user would script it: stream the file
// line by line, Matrix4.lookAt, then the quaternion, then its axis and angle.
// Usage: node threejs_peer.mjs FILE > OUT
import { createReadStream } from 'node:fs';
import { createInterface } from 'node:readline';
import { Matrix4, Quaternion, Vector3 } from 'three';

const eye = new Vector3();
const target = new Vector3();
const up = new Vector3();
const matrix = new Matrix4();
const q = new Quaternion();

const lines = createInterface({ input: createReadStream(process.argv[2]), crlfDelay: Infinity });
let out = [];
let lineNo = 0;
let bad = 0;
for await (const line of lines) {
  lineNo++;
  const text = line.trim();
  if (text === '' || text.startsWith('#')) continue;
  const v = text.split(/[\s,]+/).map(Number);
  if (v.length !== 9 || v.some(Number.isNaN)) {
    console.error(`threejs_peer: line ${lineNo}: expected nine numbers`);
    bad++;
    continue;
  }
  eye.set(v[0], v[1], v[2]);
  target.set(v[3], v[4], v[5]);
  up.set(v[6], v[7], v[8]);
  // Its z axis points from the target back to the eye, as a camera's does (it looks down -z).
  matrix.lookAt(eye, target, up);
  q.setFromRotationMatrix(matrix);
  if (q.w < 0) q.set(-q.x, -q.y, -q.z, -q.w); // angle in [0, pi]
  const angle = 2 * Math.acos(Math.min(1, q.w));
  const s = Math.sqrt(1 - q.w * q.w);
  const [ax, ay, az] = s < 1e-9 ? [0, 0, 1] : [q.x / s, q.y / s, q.z / s];
  out.push(`Viewpoint { position ${v[0].toFixed(2)} ${v[1].toFixed(2)} ${v[2].toFixed(2)} ` +
           `orientation ${ax.toFixed(2)} ${ay.toFixed(2)} ${az.toFixed(2)} ${angle.toFixed(2)} }`);
  if (out.length === 4096) {
    process.stdout.write(out.join('\n') + '\n');
    out = [];
  }
}
if (out.length > 0) process.stdout.write(out.join('\n') + '\n');
process.exitCode = bad > 0 ? 1 : 0;
