-- The classroom test server's two databases with their demo data. Loaded afresh at
-- every start, so each run begins from the same rows.

DROP DATABASE IF EXISTS classroom_main;
DROP DATABASE IF EXISTS classroom_site;
CREATE DATABASE classroom_main DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE DATABASE classroom_site DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

-- Main database: school users, QV members and administrators, rooms, sign-ups,
-- questions and recorded answers.
USE classroom_main;

CREATE TABLE user (
  num INT AUTO_INCREMENT PRIMARY KEY,
  identification VARCHAR(64) NOT NULL UNIQUE,
  password VARCHAR(128) NOT NULL,
  school VARCHAR(64) NOT NULL,
  grade INT NOT NULL DEFAULT 0,
  class INT NOT NULL DEFAULT 0,
  istutor TINYINT NOT NULL DEFAULT 0,
  contry VARCHAR(16) NOT NULL DEFAULT 'KR',
  category VARCHAR(32) NOT NULL DEFAULT '',
  name VARCHAR(64) NOT NULL
);

-- The ids are stored as the program works with them: the login upper-cases the id it is
-- given, and every item on the file server ends in "_" and its owner's id, split off at
-- the last underscore, so an id holds no "_" (and stays within the 39 characters of the
-- program's user id).
INSERT INTO user (identification, password, school, grade, class, istutor, contry, category, name) VALUES
  ('HANBIT-T01', 'tutor-pass', 'hanbit', 0, 0, 1, 'KR', 'math', '김선영'),
  ('HANBIT-T02', 'tutor-pass', 'hanbit', 0, 0, 1, 'KR', 'english', 'Grace Park'),
  ('HANBIT-S01', 'student-pass', 'hanbit', 2, 1, 0, 'KR', 'middle', '이민준'),
  ('HANBIT-S02', 'student-pass', 'hanbit', 1, 3, 0, 'KR', 'middle', '박서연'),
  ('HANBIT-S03', 'student-pass', 'hanbit', 1, 2, 0, 'KR', 'middle', '최지호'),
  ('HANBIT-S04', 'student-pass', 'hanbit', 2, 1, 0, 'KR', 'middle', 'O''Neil Dana'),
  ('SEJONG-T01', 'tutor-pass', 'sejong', 0, 0, 1, 'KR', 'science', '정하늘'),
  ('SEJONG-S01', 'student-pass', 'sejong', 3, 2, 0, 'KR', 'high', '한유진');

CREATE TABLE qv_user (
  sequence INT AUTO_INCREMENT PRIMARY KEY,
  email VARCHAR(128) NOT NULL UNIQUE,
  pass VARCHAR(128) NOT NULL,
  name VARCHAR(64) NOT NULL,
  status INT NOT NULL DEFAULT 1
);

INSERT INTO qv_user (sequence, email, pass, name, status) VALUES
  (101, 'teacher.kim@hanbit.example', 'kim-pass', '김선영', 2),
  (102, 'teacher.park@hanbit.example', 'park-pass', 'Grace Park', 2),
  (103, 'minjun@hanbit.example', 'minjun-pass', '이민준', 1),
  (104, 'seoyeon@hanbit.example', 'seoyeon-pass', '박서연', 1),
  (105, 'chief@hanbit.example', 'chief-pass', '윤교장', 3),
  (106, 'orphan.admin@hanbit.example', 'orphan-pass', '관리자없음', 3);

CREATE TABLE qv_admin (
  admin_idx INT AUTO_INCREMENT PRIMARY KEY,
  admin_id VARCHAR(128) NOT NULL UNIQUE,
  admin_name VARCHAR(64) NOT NULL
);

INSERT INTO qv_admin (admin_idx, admin_id, admin_name) VALUES
  (7, 'chief@hanbit.example', '윤교장'),
  (9, 'office@hanbit.example', '행정실');

-- One row per room member; the owner's own row has email = owner_email.
CREATE TABLE qv_room (
  id INT AUTO_INCREMENT PRIMARY KEY,
  room VARCHAR(32) NOT NULL,
  title VARCHAR(128) NOT NULL DEFAULT '',
  owner_email VARCHAR(128) NOT NULL,
  email VARCHAR(128) NOT NULL
);

INSERT INTO qv_room (room, title, owner_email, email) VALUES
  ('R-MATH-2', '2학년 수학', 'teacher.kim@hanbit.example', 'teacher.kim@hanbit.example'),
  ('R-MATH-2', '2학년 수학', 'teacher.kim@hanbit.example', 'minjun@hanbit.example'),
  ('R-ENG-1', 'English 1', 'teacher.park@hanbit.example', 'teacher.park@hanbit.example'),
  ('R-ENG-1', 'English 1', 'teacher.park@hanbit.example', 'seoyeon@hanbit.example'),
  ('R-SCI-3', '3학년 과학', 'chief@hanbit.example', 'chief@hanbit.example');

CREATE TABLE qv_lesson_signup (
  id INT AUTO_INCREMENT PRIMARY KEY,
  room VARCHAR(32) NOT NULL,
  email VARCHAR(128) NOT NULL
);

INSERT INTO qv_lesson_signup (room, email) VALUES
  ('R-MATH-2', 'minjun@hanbit.example'),
  ('R-ENG-1', 'seoyeon@hanbit.example');

CREATE TABLE qv_video_signup (
  id INT AUTO_INCREMENT PRIMARY KEY,
  room VARCHAR(32) NOT NULL,
  email VARCHAR(128) NOT NULL
);

INSERT INTO qv_video_signup (room, email) VALUES
  ('R-ENG-1', 'minjun@hanbit.example'),
  ('R-MATH-2', 'minjun@hanbit.example');

CREATE TABLE qv_tovala_question (
  sequence INT AUTO_INCREMENT PRIMARY KEY,
  room VARCHAR(32) NOT NULL,
  title VARCHAR(255) NOT NULL,
  cont_text TEXT NOT NULL,
  cont_image VARCHAR(255) NOT NULL DEFAULT '',
  cont_video VARCHAR(255) NOT NULL DEFAULT '',
  created_id VARCHAR(128) NOT NULL,
  created_name VARCHAR(64) NOT NULL,
  created_date VARCHAR(14) NOT NULL,
  subject VARCHAR(32) NOT NULL DEFAULT '',
  type VARCHAR(16) NOT NULL DEFAULT ''
);

INSERT INTO qv_tovala_question (sequence, room, title, cont_text, cont_image, cont_video,
                                created_id, created_name, created_date, subject, type) VALUES
  (5001, 'R-MATH-2', '이차방정식 풀이', 'x^2 - 5x + 6 = 0 의 해를 구하시오.', '/q/5001.png', '',
   'minjun@hanbit.example', '이민준', '20240311093000', 'math', 't'),
  (5002, 'R-ENG-1', 'Past perfect', 'When do we use "had done"?', '', '/q/5002.mp4',
   'seoyeon@hanbit.example', '박서연', '20240312101500', 'english', 'v');

CREATE TABLE qv_tovala_answer (
  seq INT AUTO_INCREMENT PRIMARY KEY,
  video_path VARCHAR(255) NOT NULL,
  regid VARCHAR(128) NOT NULL,
  regname VARCHAR(64) NOT NULL,
  regdate VARCHAR(14) NOT NULL,
  ques_seq INT NOT NULL,
  room VARCHAR(32) NOT NULL
);

-- Site database of a partner academy: questions, answers, self lectures and the
-- question categories of the student menu.
USE classroom_site;

CREATE TABLE questions (
  id INT AUTO_INCREMENT PRIMARY KEY,
  title VARCHAR(255) NOT NULL,
  conttext TEXT NOT NULL,
  contimage VARCHAR(255) NOT NULL DEFAULT '',
  type VARCHAR(16) NOT NULL DEFAULT '',
  level INT NOT NULL DEFAULT 1,
  academyid INT NOT NULL,
  categoryid INT NOT NULL,
  userid VARCHAR(128) NOT NULL,
  username VARCHAR(64) NOT NULL,
  createat DATETIME NOT NULL
);

INSERT INTO questions (id, title, conttext, contimage, type, level, academyid, categoryid, userid, username, createat) VALUES
  (301, '삼각형의 넓이', '밑변 6, 높이 4인 삼각형의 넓이는?', '/site/q301.png', 'text', 1, 12, 21, 'minjun', '이민준', '2024-03-11 09:30:00'),
  (302, 'Photosynthesis', 'What does a leaf need to make sugar?', '', 'text', 2, 12, 31, 'seoyeon', '박서연', '2024-03-12 10:15:00');

CREATE TABLE answers (
  id INT AUTO_INCREMENT PRIMARY KEY,
  questionsId INT NOT NULL,
  academyId INT NOT NULL,
  conttext TEXT NOT NULL,
  contImage VARCHAR(255) NOT NULL DEFAULT '',
  contimage2 VARCHAR(255) NOT NULL DEFAULT '',
  contImage3 VARCHAR(255) NOT NULL DEFAULT '',
  tutorId VARCHAR(128) NOT NULL,
  tutorName VARCHAR(64) NOT NULL,
  createat DATETIME NOT NULL
);

CREATE TABLE self_lecture (
  id INT AUTO_INCREMENT PRIMARY KEY,
  subject VARCHAR(255) NOT NULL,
  videourl VARCHAR(255) NOT NULL,
  userid VARCHAR(128) NOT NULL,
  username VARCHAR(64) NOT NULL,
  academyid INT NOT NULL,
  categoryid INT NOT NULL,
  eval VARCHAR(255) NOT NULL DEFAULT '',
  createat DATETIME NOT NULL
);

CREATE TABLE student_side_menu (
  id INT PRIMARY KEY,
  name VARCHAR(64) NOT NULL,
  depth INT NOT NULL,
  parent INT NOT NULL,
  gubun VARCHAR(16) NOT NULL,
  sort INT NOT NULL
);

INSERT INTO student_side_menu (id, name, depth, parent, gubun, sort) VALUES
  (20, '수학', 1, 0, 'Q', 1),
  (21, '도형', 2, 20, 'Q', 1),
  (22, '방정식', 2, 20, 'Q', 2),
  (30, '과학', 1, 0, 'Q', 2),
  (31, '생물', 2, 30, 'Q', 1);
